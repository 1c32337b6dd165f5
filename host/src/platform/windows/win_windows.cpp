/*
 * Answers questions about top-level windows: lists them, reads their title, size, process and
 * application name, and captures them. Handles reach this code as 32-bit ids or as
 * ports::WindowHandle values, and helpers convert both to HWND. read_window_facts gathers what
 * enumeration_keeps needs in order to decide which windows list returns. frame_bounds gives the
 * size from DWM first and the plain window rectangle otherwise.
 */
#include "platform/windows/win_windows.h"

#include <dwmapi.h>

#include "platform/windows/win_app_names.h"
#include "platform/windows/win_capture.h"
#include "platform/windows/win_text.h"

namespace zelvo::windows_host {

namespace {

HWND to_hwnd(ports::WindowHandle handle) {
    // Widens the handle to pointer width without sign extension.
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}

}  // namespace

HWND window_from_id(std::uint32_t id) {
    // Sign-extends through int32: id 0x00010A2C becomes 0x10A2C, while 0x80000000 becomes
    // 0xFFFFFFFF80000000 on 64-bit.
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(id)));
}

std::uint32_t id_from_window(HWND window) {
    // Keeps the low 32 bits, the inverse of window_from_id for handles that fit in them.
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

std::optional<RECT> frame_bounds(HWND window) {
    RECT rect{};
    // The extended frame bounds leave out the invisible resize borders that GetWindowRect
    // includes.
    if (SUCCEEDED(::DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &rect, sizeof rect)))
        return rect;
    if (::GetWindowRect(window, &rect)) return rect;
    return std::nullopt;
}

std::wstring read_whole_title(HWND window) {
    // The length may be larger than the text (it can count a conversion's worst case),
    // never smaller; the read answers the real length.
    const int length = ::GetWindowTextLengthW(window);
    if (length <= 0) return {};
    // One extra character for the terminator GetWindowTextW writes.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int read = ::GetWindowTextW(window, text.data(), length + 1);
    // Trims to the characters actually read; a failed read gives empty text.
    text.resize(static_cast<std::size_t>(read > 0 ? read : 0));
    return text;
}

WindowFacts read_window_facts(HWND window) {
    WindowFacts facts;
    facts.visible = ::IsWindowVisible(window) != FALSE;
    // Class names fit in 256 characters with the terminator; a longer one is cut.
    wchar_t class_name[256] = {};
    const int class_length = ::GetClassNameW(window, class_name, 256);
    facts.class_name.assign(class_name, static_cast<std::size_t>(class_length > 0 ? class_length : 0));
    facts.tool_window = (::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
    facts.has_title = ::GetWindowTextLengthW(window) > 0;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    facts.process_id = pid;
    BOOL cloaked = FALSE;
    // Stays at its default when DWM cannot answer.
    if (SUCCEEDED(::DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof cloaked)))
        facts.cloaked = cloaked != FALSE;
    if (auto bounds = frame_bounds(window)) {
        facts.frame_width = bounds->right - bounds->left;
        facts.frame_height = bounds->bottom - bounds->top;
    }
    return facts;
}

std::uint32_t WinWindows::own_process_id() { return ::GetCurrentProcessId(); }

std::optional<std::vector<ports::WindowHandle>> WinWindows::list() {
    struct Walk {
        std::uint32_t own;
        // The own process id goes along to every enumeration_keeps call.
        std::vector<ports::WindowHandle> kept;
    } walk{own_process_id(), {}};
    // EnumWindows visits the top-level windows in z-order, front to back.
    const BOOL done = ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto& w = *reinterpret_cast<Walk*>(param);
            // Every window is read and judged; returning TRUE keeps the walk going to the last
            // one.
            if (enumeration_keeps(read_window_facts(window), w.own))
                w.kept.push_back(static_cast<ports::WindowHandle>(reinterpret_cast<std::uintptr_t>(window)));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    // A failed walk discards even the windows already kept.
    if (!done) return std::nullopt;
    return walk.kept;
}

std::optional<bool> WinWindows::minimized(ports::WindowHandle window) {
    HWND hwnd = to_hwnd(window);
    // Reports nothing for a window that is gone, rather than false.
    if (!::IsWindow(hwnd)) return std::nullopt;
    return ::IsIconic(hwnd) != FALSE;
}

std::optional<std::string> WinWindows::title(ports::WindowHandle window) {
    HWND hwnd = to_hwnd(window);
    if (!::IsWindow(hwnd)) return std::nullopt;
    return utf8_from_wide(read_whole_title(hwnd));
}

std::optional<std::uint32_t> WinWindows::process_id(ports::WindowHandle window) {
    DWORD pid = 0;
    // Returns thread id 0 for an invalid window, and a pid of 0 is also treated as no answer.
    if (!::GetWindowThreadProcessId(to_hwnd(window), &pid) || pid == 0) return std::nullopt;
    return pid;
}

std::optional<ports::WindowSize> WinWindows::size(ports::WindowHandle window) {
    auto bounds = frame_bounds(to_hwnd(window));
    // An inverted rectangle would underflow the unsigned sizes, so it is rejected.
    if (!bounds || bounds->right < bounds->left || bounds->bottom < bounds->top) return std::nullopt;
    return ports::WindowSize{static_cast<std::uint32_t>(bounds->right - bounds->left),
                             static_cast<std::uint32_t>(bounds->bottom - bounds->top)};
}

// Resolves the name through the process's executable path; each missing step, or an empty name,
// gives nullopt.
std::optional<std::string> WinWindows::app_name(ports::WindowHandle window) {
    auto pid = process_id(window);
    if (!pid) return std::nullopt;
    auto path = executable_path(*pid);
    if (!path) return std::nullopt;
    auto name = application_name(*path);
    if (name.empty()) return std::nullopt;
    return utf8_from_wide(name);
}

std::optional<ports::RgbaPicture> WinWindows::capture(ports::WindowHandle window) {
    return capture_window(to_hwnd(window));
}

}  // namespace zelvo::windows_host
