// The window and capture services against real windows of another process.

#include <gtest/gtest.h>

#include <algorithm>

#include "helper_process.h"
#include "platform/windows/win_app_names.h"
#include "platform/windows/win_monitors.h"
#include "platform/windows/win_windows.h"

namespace zelvo::windows_host {
namespace {

using test::TestWindows;

// Window handles reach the services as integers holding the pointer's value.
ports::WindowHandle handle_of(HWND w) {
    return static_cast<ports::WindowHandle>(reinterpret_cast<std::uintptr_t>(w));
}

/// The pixel at (x, y) as 0xRRGGBB.
std::uint32_t pixel(const ports::RgbaPicture& p, std::uint32_t x, std::uint32_t y) {
    // Four bytes per pixel (R, G, B, A) in rows of width pixels; e.g. (140, 115) in a 1920-wide
    // picture starts at byte (115 * 1920 + 140) * 4 = 883,760.
    const auto* px = &p.pixels[(std::size_t{y} * p.width + x) * 4];
    return std::uint32_t{px[0]} << 16 | std::uint32_t{px[1]} << 8 | px[2];
}

/// A visible, titled window of this process, red inside.
class OwnWindow {
public:
    OwnWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ZelvoOwnTestWindow";
        wc.hbrBackground = ::CreateSolidBrush(RGB(255, 0, 0));
        ::RegisterClassW(&wc);
        // WS_POPUP gives no frame, so the whole 160x120 window is the red client area that the
        // capture test expects.
        window_ = ::CreateWindowExW(0, wc.lpszClassName, L"Своё окно", WS_POPUP | WS_VISIBLE, 300, 500, 160,
                                    120, nullptr, nullptr, wc.hInstance, nullptr);
        ::UpdateWindow(window_);
    }
    ~OwnWindow() { ::DestroyWindow(window_); }
    HWND get() const { return window_; }

private:
    HWND window_;
};

TEST(WinWindows, EnumerationKeepsApplicationWindowsFrontToBack) {
    TestWindows helper;
    OwnWindow own;
    WinWindows windows;
    auto listed = windows.list();
    ASSERT_TRUE(listed);
    // Index in the listing, or -1 when the window is absent; a lower index means nearer the front.
    auto position = [&](const char* name) {
        auto at = std::find(listed->begin(), listed->end(), handle_of(helper.window(name)));
        return at == listed->end() ? -1 : static_cast<int>(at - listed->begin());
    };
    // The names are the helper program's windows; the listing must include the first group and
    // leave out the second.
    for (const char* kept : {"titled", "red", "tool_titled", "taskbar", "minimized", "hung"})
        EXPECT_GE(position(kept), 0) << kept << " should be listed";
    for (const char* left_out : {"tool_untitled", "button", "progman", "empty", "hidden", "destroyed"})
        EXPECT_EQ(position(left_out), -1) << left_out << " should not be listed";
    // The test process's own window is left out even though it is visible and titled.
    EXPECT_EQ(std::count(listed->begin(), listed->end(), handle_of(own.get())), 0) << "own window listed";
    // The topmost window is in front of the ordinary one.
    EXPECT_LT(position("red"), position("titled"));
}

TEST(WinWindows, DetailsOfOneWindow) {
    TestWindows helper;
    WinWindows windows;
    auto titled = handle_of(helper.window("titled"));
    EXPECT_EQ(windows.title(titled), "Окно для захвата");
    EXPECT_EQ(windows.minimized(titled), false);
    EXPECT_EQ(windows.minimized(handle_of(helper.window("minimized"))), true);
    EXPECT_EQ(windows.process_id(titled), helper.process_id());
    auto size = windows.size(titled);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 400u);
    EXPECT_EQ(size->height, 300u);
    // A window that is gone answers nothing.
    auto gone = handle_of(helper.window("destroyed"));
    // A destroyed handle gives an empty result from each query instead of a value.
    EXPECT_FALSE(windows.minimized(gone));
    EXPECT_FALSE(windows.title(gone));
    EXPECT_FALSE(windows.process_id(gone));
}

TEST(WinWindows, ApplicationNameFollowsTheTranslationTable) {
    TestWindows helper;
    WinWindows windows;
    // FileDescription is empty in the Russian block the table names, so ProductName wins;
    // the English block's description is never read.
    EXPECT_EQ(windows.app_name(handle_of(helper.window("titled"))), "Тестовые окна Зельво");
}

TEST(WinAppNames, FileNameWhenThereIsNoVersionResource) {
    // Without a version resource the name is the file name, spaces kept.
    EXPECT_EQ(application_name(L"C:\\nowhere\\Game Launcher.exe"), L"Game Launcher.exe");
    EXPECT_EQ(file_name_of(L"C:\\a\\b.exe"), L"b.exe");
    EXPECT_EQ(file_name_of(L"plain.exe"), L"plain.exe");
    // A process id with no running process gives no path.
    EXPECT_FALSE(executable_path(0xFFFFFFF0u)) << "no such process";
}

TEST(WinMonitors, OnePrimaryMonitorCapturedWithRealPixels) {
    TestWindows helper;
    WinMonitors monitors;
    auto listed = monitors.list();
    ASSERT_TRUE(listed);
    // Expects a machine with a single monitor.
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].primary, true);
    EXPECT_NE((*listed)[0].id, 0u);
    auto picture = monitors.capture(0);
    ASSERT_TRUE(picture);
    // Monitor 0 is captured at the full primary screen size.
    EXPECT_EQ(picture->width, static_cast<std::uint32_t>(::GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_EQ(picture->height, static_cast<std::uint32_t>(::GetSystemMetrics(SM_CYSCREEN)));
    // The helper's topmost red window covers (40, 40)-(240, 190).
    EXPECT_EQ(pixel(*picture, 140, 115), 0xFF0000u);
    // The alpha byte of a captured pixel is 255.
    EXPECT_EQ(picture->pixels[(std::size_t{115} * picture->width + 140) * 4 + 3], 255);
    EXPECT_FALSE(monitors.capture(1)) << "past the listing";
}

TEST(WinWindows, WindowCaptureIsTheWindowsOwnContent) {
    OwnWindow own;
    WinWindows windows;
    auto picture = windows.capture(handle_of(own.get()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 160u);
    EXPECT_EQ(picture->height, 120u);
    EXPECT_EQ(pixel(*picture, 80, 60), 0xFF0000u);
    // Creating and then destroying a window yields a handle that no longer names any window.
    HWND gone = ::CreateWindowExW(0, L"ZelvoOwnTestWindow", L"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    ::DestroyWindow(gone);
    EXPECT_FALSE(windows.capture(handle_of(gone)));
}

}  // namespace
}  // namespace zelvo::windows_host
