#pragma once
// Top-level windows of the X11 desktop for the capture listing. Xlib stays out of this
// header: its macros (None, Status, Bool) would break Qt's headers in the same file.

#include <memory>

#include "core/ports/capture.h"

namespace zelvo::linux_host::capture {

class X11Windows : public ports::Windows {
public:
    /// Lists nothing when there is no X server.
    X11Windows();
    ~X11Windows() override;

    std::uint32_t own_process_id() override;
    std::optional<std::vector<ports::WindowHandle>> list() override;
    std::optional<bool> minimized(ports::WindowHandle window) override;
    std::optional<std::string> title(ports::WindowHandle window) override;
    std::optional<std::uint32_t> process_id(ports::WindowHandle window) override;
    std::optional<ports::WindowSize> size(ports::WindowHandle window) override;
    std::optional<std::string> app_name(ports::WindowHandle window) override;
    std::optional<ports::RgbaPicture> capture(ports::WindowHandle window) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zelvo::linux_host::capture
