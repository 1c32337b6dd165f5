#pragma once
// One Xlib connection of our own, separate from Qt's, for the capture code. Xlib may be
// used from several threads only with one connection per thread: the main thread keeps
// one, and each title restore opens its own.

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::linux_host::capture {

class X11Connection {
public:
    /// Connects to $DISPLAY; empty when there is no X server (a Wayland session
    /// without X11, or no display at all).
    static std::unique_ptr<X11Connection> open();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* display() const { return display_; }
    Window root() const { return DefaultRootWindow(display_); }
    Atom atom(const char* name);

    /// Waits for the server to process every request so far; false when any of them
    /// failed since the last call (a window that went away, say). Xlib's errors are
    /// recorded per thread instead of ending the process.
    bool sync_ok();
    /// Forgets errors recorded so far.
    void clear_errors();

    /// A property's items, when it exists with that type (AnyPropertyType for any)
    /// and format; 32-bit items come as unsigned long, as Xlib hands them out.
    std::optional<std::vector<unsigned long>> cardinals(Window window, Atom property, Atom type);
    std::optional<std::string> bytes(Window window, Atom property, Atom type);
    /// The window's title as UTF-8: `_NET_WM_NAME`, else `WM_NAME` converted from its
    /// encoding; empty when it has neither.
    std::optional<std::string> title(Window window);

private:
    explicit X11Connection(Display* display) : display_(display) {}
    Display* display_;
};

}  // namespace zelvo::linux_host::capture
