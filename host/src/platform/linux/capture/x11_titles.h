#pragma once
// Window titles on X11, for marking a window for capture.

#include <memory>

#include "core/ports/capture.h"

namespace zelvo::linux_host::capture {

class X11Connection;

/// Reads and writes `_NET_WM_NAME` and `WM_NAME` over a connection of its own, so each
/// thread that marks or restores titles has one.
class X11WindowTitles : public ports::WindowTitles {
public:
    /// A new connection; without an X server no window exists for it.
    static std::unique_ptr<ports::WindowTitles> open();
    ~X11WindowTitles() override;

    bool exists(std::uint32_t id) override;
    std::u16string title(std::uint32_t id) override;
    /// Writes both title properties, then reads `_NET_WM_NAME` back until it holds the
    /// new title or `timeout` has passed.
    bool set_title(std::uint32_t id, std::u16string_view title, std::chrono::milliseconds timeout) override;

private:
    explicit X11WindowTitles(std::unique_ptr<X11Connection> x);
    std::unique_ptr<X11Connection> x_;  // empty without an X server
};

}  // namespace zelvo::linux_host::capture
