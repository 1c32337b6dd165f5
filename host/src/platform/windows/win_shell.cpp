/*
 * Runs the Win32 side of the application: a main window, a hidden window that owns the tray icon
 * and its popup menu, the message loop, and the exit. Each window stores the WinShell in its user
 * data during WM_NCCREATE, and the static window procedures route messages through it to the
 * core's Handlers. Menu items map to commands by position: the item at index i gets command i + 1,
 * and 0 means none. An exit request is posted to the tray window, which turns it into WM_QUIT, so
 * the loop ends and run_event_loop returns the code. create_tray must run before request_exit can
 * succeed.
 */
#include "platform/windows/win_shell.h"

#include <shellapi.h>

#include "platform/windows/win_text.h"

namespace zelvo::windows_host {

using core::Error;

namespace {

// Private message posted to the tray window; its wParam carries the exit code.
constexpr UINT kExitRequest = WM_APP + 2;
constexpr wchar_t kMainClass[] = L"ZelvoMainWindow";
constexpr wchar_t kTrayClass[] = L"ZelvoTrayWindow";

// Null until attach_on_create has stored the shell, so early messages go to the default procedure.
WinShell* shell_of(HWND window) {
    return reinterpret_cast<WinShell*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The same helper registers both window classes; only the main class gets the icon.
void register_class(const wchar_t* name, WNDPROC proc, HICON icon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = name;
    wc.hIcon = icon;
    wc.hIconSm = icon;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // The system color index plus one, as a class brush requires.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    ::RegisterClassExW(&wc);  // fails harmlessly when already registered
}

/// Stores the shell in the window while it is created, so its first messages find it.
LRESULT attach_on_create(HWND window, UINT message, LPARAM l) {
    // WM_NCCREATE carries the last argument of CreateWindowExW, here the WinShell.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Nothing reads this value; the caller goes on to handle the message normally.
    return 0;
}

/// The outer size of a window whose client area is `inner`.
SIZE outer_size(SIZE inner, DWORD style, DWORD ex_style) {
    // AdjustWindowRectEx adds the frame and caption to the client rectangle for this style, and
    // the difference of its edges is the outer size.
    RECT rect{0, 0, inner.cx, inner.cy};
    ::AdjustWindowRectEx(&rect, style, FALSE, ex_style);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// Shared by creation and WM_GETMINMAXINFO, so both size with the same frame.
constexpr DWORD kMainStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kMainExStyle = WS_EX_APPWINDOW;

}  // namespace

/// The main window as the core sees it. Failures are reported, never raised.
class WinShell::MainWindow final : public ports::Window {
public:
    explicit MainWindow(HWND window) : window_(window) {}
    // ShowWindow returns the earlier visibility, not success, so the comma operator reports true
    // once the window exists.
    bool show() override { return ::IsWindow(window_) && (::ShowWindow(window_, SW_SHOW), true); }
    bool hide() override { return ::IsWindow(window_) && (::ShowWindow(window_, SW_HIDE), true); }
    bool unminimize() override {
        if (!::IsWindow(window_)) return false;
        if (::IsIconic(window_)) ::ShowWindow(window_, SW_RESTORE);
        return true;
    }
    // Can fail when the system refuses to move the foreground, and then reports false.
    bool focus() override { return ::SetForegroundWindow(window_) != FALSE; }

private:
    HWND window_;
};

WinShell::WinShell(HICON icon) : icon_(icon) {}

// Removes the icon first, then destroys the menu and windows; each step checks its handle, so a
// partly created shell is also torn down.
WinShell::~WinShell() {
    remove_tray();
    if (menu_) ::DestroyMenu(menu_);
    if (tray_) ::DestroyWindow(tray_);
    // run_event_loop may have destroyed the window already, hence the IsWindow check.
    if (main_ && ::IsWindow(main_)) ::DestroyWindow(main_);
}

core::Status WinShell::create_main_window(const core::WindowConfig& config) {
    register_class(kMainClass, &WinShell::main_proc, icon_);
    // The only label find_window will answer to.
    label_ = std::string(config.label);
    min_inner_ = {config.min_width, config.min_height};
    // The configured width and height describe the client area, so they are widened to the outer
    // size.
    const SIZE size = outer_size({config.width, config.height}, kMainStyle, kMainExStyle);
    // No position: the system places the window.
    main_ = ::CreateWindowExW(kMainExStyle, kMainClass, wide_from_utf8(config.title).c_str(), kMainStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr,
                              ::GetModuleHandleW(nullptr), this);
    if (!main_) return Error{"the main window could not be created"};
    // Wraps the handle the core reaches through find_window.
    window_ = std::make_unique<MainWindow>(main_);
    if (config.visible) {
        ::ShowWindow(main_, SW_SHOWNORMAL);
        ::UpdateWindow(main_);
    }
    return core::ok_status();
}

core::Status WinShell::install_permission_handler() { return core::ok_status(); }

// Also reached by its messages through user data set at WM_NCCREATE; this shell is passed as the
// creation parameter.
core::Status WinShell::create_tray(std::string_view /*id*/, std::string_view tooltip,
                                   std::span<const core::TrayMenuItem> menu) {
    register_class(kTrayClass, &WinShell::tray_proc, nullptr);
    // A hidden window of its own receives the icon's messages and owns the menu.
    tray_ = ::CreateWindowExW(0, kTrayClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              ::GetModuleHandleW(nullptr), this);
    if (!tray_) return Error{"the tray window could not be created"};
    menu_ = ::CreatePopupMenu();
    // Command numbers restart at 1 for each menu built.
    menu_ids_.clear();
    // Separators get no id and no command, so with items a, separator, b the commands are 1 for a
    // and 2 for b.
    for (const auto& item : menu) {
        if (item.separator()) {
            ::AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        menu_ids_.emplace_back(item.id);
        ::AppendMenuW(menu_, MF_STRING, menu_ids_.size(), wide_from_utf8(item.label).c_str());
    }
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = tray_;
    // The icon is known to the shell by window and uID; remove_tray uses the same pair.
    data.uID = 1;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayCallbackMessage;
    data.hIcon = icon_;
    const std::wstring tip = wide_from_utf8(tooltip);
    // lstrcpynW cuts a long tooltip to the buffer and keeps the terminator.
    lstrcpynW(data.szTip, tip.c_str(), static_cast<int>(std::size(data.szTip)));
    // The notification area belongs to the desktop shell, which may still be starting
    // (a client started at sign-in): give it a moment before failing.
    bool added = false;
    // Up to 20 tries with 100 ms pauses between them, about 1.9 seconds in all.
    for (int attempt = 0; attempt < 20 && !added; ++attempt) {
        if (attempt) ::Sleep(100);
        added = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    }
    if (!added) return Error{"the tray icon could not be created"};
    // Marks the icon for remove_tray, which deletes it only once.
    tray_added_ = true;
    // Version 4: the event is in the low word of lParam, and a right click arrives as
    // WM_CONTEXTMENU (also from the keyboard).
    data.uVersion = NOTIFYICON_VERSION_4;
    ::Shell_NotifyIconW(NIM_SETVERSION, &data);
    return core::ok_status();
}

// Must run on the thread that created the windows, since GetMessageW only reads this thread's
// queue.
core::Result<int> WinShell::run_event_loop() {
    MSG message;
    for (;;) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        // GetMessageW returns -1 on error, 0 on WM_QUIT, and nonzero otherwise.
        if (got == -1) return Error{"the event loop failed"};
        if (got == 0) break;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // The window and the icon go with the loop.
    remove_tray();
    if (main_ && ::IsWindow(main_)) ::DestroyWindow(main_);
    // After WM_QUIT, wParam holds the code given to PostQuitMessage.
    return static_cast<int>(message.wParam);
}

ports::Window* WinShell::find_window(std::string_view label) {
    // The shell has a single main window, so only its own label finds it, and only while that
    // window exists.
    if (label != label_ || !main_ || !::IsWindow(main_)) return nullptr;
    return window_.get();
}

bool WinShell::request_exit(int code) {
    // Without a tray window there is nowhere to post, and the request reports false.
    return tray_ && ::PostMessageW(tray_, kExitRequest, static_cast<WPARAM>(code), 0);
}

void WinShell::exit_now(int code) {
    // ExitProcess skips destructors, so the icon is removed first to keep it from lingering in the
    // notification area.
    remove_tray();
    ::ExitProcess(static_cast<UINT>(code));
}

// Linear search; returns the position plus one, matching the numbers given to AppendMenuW.
UINT WinShell::menu_command(std::string_view id) const {
    for (std::size_t i = 0; i < menu_ids_.size(); ++i)
        if (menu_ids_[i] == id) return static_cast<UINT>(i + 1);
    return 0;
}

void WinShell::remove_tray() {
    // Makes repeated calls from the destructor, run_event_loop and exit_now harmless.
    if (!tray_added_) return;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = tray_;
    data.uID = 1;
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    tray_added_ = false;
}

// Under version 4 the low word of lParam names the event; move, enter and leave carry the left
// button and up as fixed values.
void WinShell::on_tray_message(LPARAM l) {
    using core::ButtonState;
    using core::PointerButton;
    using core::PointerKind;
    // A missing handler drops the event.
    auto report = [this](PointerKind kind, PointerButton button, ButtonState state) {
        if (handlers_.tray_pointer) handlers_.tray_pointer({kind, button, state});
    };
    switch (LOWORD(l)) {
        case WM_LBUTTONDOWN:
            return report(PointerKind::Click, PointerButton::Left, ButtonState::Down);
        case WM_LBUTTONUP:
            return report(PointerKind::Click, PointerButton::Left, ButtonState::Up);
        case WM_LBUTTONDBLCLK:
            // A double click is reported once, as an up state.
            return report(PointerKind::DoubleClick, PointerButton::Left, ButtonState::Up);
        case WM_RBUTTONDOWN:
            return report(PointerKind::Click, PointerButton::Right, ButtonState::Down);
        case WM_RBUTTONUP:
            return report(PointerKind::Click, PointerButton::Right, ButtonState::Up);
        case WM_MBUTTONDOWN:
            return report(PointerKind::Click, PointerButton::Middle, ButtonState::Down);
        case WM_MBUTTONUP:
            return report(PointerKind::Click, PointerButton::Middle, ButtonState::Up);
        case WM_MOUSEMOVE:
            return report(PointerKind::Move, PointerButton::Left, ButtonState::Up);
        case NIN_POPUPOPEN:
            return report(PointerKind::Enter, PointerButton::Left, ButtonState::Up);
        case NIN_POPUPCLOSE:
            return report(PointerKind::Leave, PointerButton::Left, ButtonState::Up);
        case WM_CONTEXTMENU:
            return show_menu();
        default:
            return;
    }
}

// Opens the tray menu at the cursor; a choice arrives as WM_COMMAND at tray_proc.
void WinShell::show_menu() {
    POINT at{};
    ::GetCursorPos(&at);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    ::SetForegroundWindow(tray_);
    ::TrackPopupMenuEx(menu_, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, at.x, at.y, tray_, nullptr);
    ::PostMessageW(tray_, WM_NULL, 0, 0);
}

// Static because Win32 calls it; the shell is found through the window's user data.
LRESULT CALLBACK WinShell::main_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    attach_on_create(window, message, l);
    WinShell* shell = shell_of(window);
    if (shell) {
        switch (message) {
            case WM_CLOSE:
                // Closing hides to the tray unless the core says the close goes through.
                if (shell->handlers_.close_requested &&
                    shell->handlers_.close_requested() == core::CloseDecision::Ignore)
                    return 0;
                break;
            case WM_GETMINMAXINFO: {
                auto* info = reinterpret_cast<MINMAXINFO*>(l);
                // The stored minimum client size is turned into an outer size, so the frame is not
                // counted against it.
                const SIZE min = outer_size(shell->min_inner_, kMainStyle, kMainExStyle);
                info->ptMinTrackSize = {min.cx, min.cy};
                return 0;
            }
            default:
                break;
        }
    }
    return ::DefWindowProcW(window, message, w, l);
}

// Handles icon events, menu choices and exit requests for the shell.
LRESULT CALLBACK WinShell::tray_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    attach_on_create(window, message, l);
    WinShell* shell = shell_of(window);
    if (shell) {
        switch (message) {
            case kTrayCallbackMessage:
                shell->on_tray_message(l);
                return 0;
            case WM_COMMAND: {
                const UINT command = LOWORD(w);
                // Commands outside 1 to the number of items are ignored; command - 1 is the index
                // in menu_ids_.
                if (command >= 1 && command <= shell->menu_ids_.size() && shell->handlers_.menu_picked)
                    shell->handlers_.menu_picked(shell->menu_ids_[command - 1]);
                return 0;
            }
            // Posted by request_exit; the quit message then ends run_event_loop with the code in
            // w.
            case kExitRequest:
                ::PostQuitMessage(static_cast<int>(w));
                return 0;
            default:
                break;
        }
    }
    return ::DefWindowProcW(window, message, w, l);
}

}  // namespace zelvo::windows_host
