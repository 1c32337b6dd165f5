#pragma once
// What the core asks of the platform's window system. Each back-end implements these
// small interfaces; the core never sees a toolkit type.

#include <string_view>

namespace zelvo::ports {

/// One top-level window. Every operation reports success; callers in the host ignore
/// failures, so a window that cannot be focused is still shown.
class Window {
public:
    virtual ~Window() = default;
    virtual bool show() = 0;
    virtual bool hide() = 0;
    virtual bool unminimize() = 0;
    virtual bool focus() = 0;
};

/// The application and its windows.
class WindowShell {
public:
    virtual ~WindowShell() = default;
    /// The window with this label, or null when it does not exist (any more).
    virtual Window* find_window(std::string_view label) = 0;
    /// Asks the event loop to end with `code`; false when the request cannot be delivered.
    virtual bool request_exit(int code) = 0;
    /// Performs the exit clean-up now and ends the process with `code`.
    [[noreturn]] virtual void exit_now(int code) = 0;
};

}  // namespace zelvo::ports
