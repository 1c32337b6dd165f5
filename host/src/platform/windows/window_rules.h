#pragma once
// Which top-level windows the capture listing starts from, decided on facts read from
// the system so the rules can be checked without windows.

#include <cstdint>
#include <optional>
#include <string>

namespace zelvo::windows_host {

/// What the enumeration reads about one top-level window.
struct WindowFacts {
    bool visible = false;
    std::wstring class_name;
    bool tool_window = false;  // extended style WS_EX_TOOLWINDOW
    bool has_title = false;
    std::uint32_t process_id = 0;
    /// The compositor's cloaked flag; empty when it could not be asked, which counts
    /// as not cloaked.
    std::optional<bool> cloaked;
    /// Width and height of the extended frame bounds (the window rectangle when the
    /// compositor does not tell them).
    long frame_width = 0;
    long frame_height = 0;
};

/// True when the window is a candidate for the listing: visible, with a class name, not
/// an untitled tool window (the taskbar excepted), not one of ours, not a `Button` or
/// the desktop (`Progman`), not cloaked, and with a non-empty frame.
bool enumeration_keeps(const WindowFacts& window, std::uint32_t own_process_id);

}  // namespace zelvo::windows_host
