// The Win32 shell driven the way the system drives it (window and tray messages), with
// the core's window lifecycle and tray behaviour behind it.

#include "platform/windows/win_shell.h"

#include <gtest/gtest.h>

#include "core/app_config.h"
#include "core/bridge/bridge.h"
#include "core/startup.h"
#include "platform/windows/win_text.h"

namespace zelvo::windows_host {
namespace {

using json = nlohmann::ordered_json;

// Keeps every event with its payload in order, and always reports it delivered.
struct RecordedEvents : core::bridge::EventSink {
    std::vector<std::pair<std::string, json>> sent;
    bool emit(std::string_view event, const json& payload) override {
        sent.emplace_back(event, payload);
        return true;
    }
};

/// Handles what is queued, as the event loop would.
void pump() {
    // Handles only what is already queued and returns once the queue is empty, so the checks that
    // follow see every posted message handled.
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

class Shell : public ::testing::Test {
protected:
    Shell() {
        // Wired before any window exists, so close requests, tray clicks and menu picks from the
        // first message on reach the lifecycle and tray controller.
        shell_.connect({[this] { return lifecycle_.on_close_request(); },
                        [this](const core::TrayPointerEvent& e) { tray_.on_pointer(e); },
                        [this](std::string_view id) { tray_.on_menu(id); }});
    }

    void start() {
        ASSERT_TRUE(shell_.create_main_window(core::main_window_config()));
        ASSERT_TRUE(shell_.create_tray(core::kTrayId, core::kTrayTooltip, core::tray_menu()));
        // Handles the messages queued by creation before a test looks at the windows.
        pump();
    }

    void tray_event(UINT event) {
        ::PostMessageW(shell_.tray_window(), kTrayCallbackMessage, 0, MAKELPARAM(event, 1));
        pump();
    }
    void pick(std::string_view id) {
        ::PostMessageW(shell_.tray_window(), WM_COMMAND, shell_.menu_command(id), 0);
        pump();
    }
    bool shown() const { return ::IsWindowVisible(shell_.main_window()) != FALSE; }

    // Declaration order is construction order: the shell and sink come first because the lifecycle
    // and tray controller take references to them.
    WinShell shell_{::LoadIconW(nullptr, IDI_APPLICATION)};
    RecordedEvents events_;
    core::MainWindowLifecycle lifecycle_{shell_, events_};
    core::TrayController tray_{shell_, events_, lifecycle_};
};

TEST_F(Shell, MainWindowAsConfigured) {
    start();
    HWND main = shell_.main_window();
    ASSERT_TRUE(::IsWindowVisible(main));
    wchar_t title[64] = {};
    ::GetWindowTextW(main, title, 64);
    EXPECT_EQ(std::wstring(title), L"Зельво");
    RECT client{};
    ::GetClientRect(main, &client);
    // The client area, without the frame, is 1200 × 800.
    EXPECT_EQ(client.right, 1200);
    EXPECT_EQ(client.bottom, 800);
    // The smallest size the user can drag to keeps a 1180 × 600 inside.
    MINMAXINFO limits{};
    ::SendMessageW(main, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    RECT frame{0, 0, 0, 0};
    ::AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_APPWINDOW);
    // If the frame adds 16 pixels across and 39 down, the limits are 1196 × 639.
    EXPECT_EQ(limits.ptMinTrackSize.x, 1180 + (frame.right - frame.left));
    EXPECT_EQ(limits.ptMinTrackSize.y, 600 + (frame.bottom - frame.top));
    EXPECT_NE(shell_.find_window("main"), nullptr);
    EXPECT_EQ(shell_.find_window("other"), nullptr);
}

TEST_F(Shell, TrayMenuHasTheEightRows) {
    start();
    HMENU menu = shell_.tray_menu();
    // Six items and two separators, at positions 1 and 6.
    ASSERT_EQ(::GetMenuItemCount(menu), 8);
    const wchar_t* labels[] = {
        L"Показать Зельво",   nullptr, L"Статус: онлайн", L"Статус: отошел", L"Статус: не беспокоить",
        L"Статус: невидимый", nullptr, L"Выход"};
    for (int i = 0; i < 8; ++i) {
        const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (!labels[i]) {
            EXPECT_TRUE(state & MF_SEPARATOR) << i;
            continue;
        }
        wchar_t text[64] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        EXPECT_EQ(std::wstring(text), labels[i]) << i;
        // Every labelled item is enabled and unchecked.
        EXPECT_FALSE(state & (MF_DISABLED | MF_GRAYED | MF_CHECKED)) << i;
    }
}

TEST_F(Shell, CloseHidesAndTheTrayBringsTheWindowBack) {
    start();
    ::PostMessageW(shell_.main_window(), WM_CLOSE, 0, 0);
    pump();
    ASSERT_TRUE(::IsWindow(shell_.main_window())) << "closing must not destroy the window";
    EXPECT_FALSE(shown());
    ASSERT_EQ(events_.sent.size(), 1u);
    // The close reaches the page once, as an event with a null payload.
    EXPECT_EQ(events_.sent[0], (std::pair<std::string, json>{"zelvo://window-closing", nullptr}));

    // Only a left button's release shows it.
    for (UINT ignored : {UINT{WM_LBUTTONDOWN}, UINT{WM_RBUTTONUP}, UINT{WM_MBUTTONUP}, UINT{WM_MOUSEMOVE}}) {
        tray_event(ignored);
        EXPECT_FALSE(shown()) << ignored;
    }
    tray_event(WM_LBUTTONUP);
    EXPECT_TRUE(shown());
}

TEST_F(Shell, StatusPickTellsThePageAndShowsTheWindow) {
    start();
    ::ShowWindow(shell_.main_window(), SW_HIDE);
    pick("status_dnd");
    EXPECT_TRUE(shown());
    ASSERT_EQ(events_.sent.size(), 1u);
    EXPECT_EQ(events_.sent[0], (std::pair<std::string, json>{"zelvo://presence-status", "dnd"}));
    pick("show");
    // "show" only shows the window and tells the page nothing.
    EXPECT_EQ(events_.sent.size(), 1u);
}

TEST_F(Shell, QuitEndsTheLoopWithZeroAndTakesTheWindow) {
    // The whole start-up routine: window, setup step, loop; the quit is picked from
    // inside the loop.
    static WinShell* shell = nullptr;
    // The timer callback must convert to a plain function pointer, so it cannot capture and
    // reaches the shell through this static.
    shell = &shell_;
    ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR timer, DWORD) {
        ::KillTimer(nullptr, timer);
        ::PostMessageW(shell->main_window(), WM_CLOSE, 0, 0);
        ::PostMessageW(shell->tray_window(), WM_COMMAND, shell->menu_command("quit"), 0);
    });
    std::string fatal;
    // The timer fires about 50 ms into run_host's loop, kills itself so it runs once, and posts
    // the close and then the quit.
    const int code = core::run_host(shell_, [&](std::string_view text) { fatal = text; });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fatal, "");
    // Quitting destroys the main window, unlike the close.
    EXPECT_FALSE(::IsWindow(shell_.main_window()));
    EXPECT_EQ(events_.sent.size(), 1u) << "only the close before the quit reached the page";
}

TEST(ShellWithoutIcon, StartUpFailsBeforeTheLoop) {
    WinShell shell(nullptr);
    std::string fatal;
    // Without an icon, start-up returns 1 and reports the failed check through the fatal callback,
    // before any loop runs.
    EXPECT_EQ(core::run_host(shell, [&](std::string_view text) { fatal = text; }), 1);
    EXPECT_EQ(fatal, "window icon is configured");
}

}  // namespace
}  // namespace zelvo::windows_host
