#pragma once
// The monitors of the Windows desktop.

#include <windows.h>

#include "core/ports/capture.h"

namespace zelvo::windows_host {

class WinMonitors : public ports::Monitors {
public:
    /// In the system's order; the id is the monitor handle's value.
    std::optional<std::vector<ports::MonitorInfo>> list() override;
    /// The monitor's whole area, as of now.
    std::optional<ports::RgbaPicture> capture(std::size_t index) override;

private:
    std::vector<RECT> areas_;  // of the last list, by index
};

}  // namespace zelvo::windows_host
