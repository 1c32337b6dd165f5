/*
 * Lists the desktop's monitors and captures one of them by its position in the last list. list()
 * walks the monitors with EnumDisplayMonitors, collecting each monitor's info and its full area
 * side by side, and keeps the areas in areas_. capture() then reads the area at the same index, so
 * it only sees monitors as of the most recent list() call.
 */
#include "platform/windows/win_monitors.h"

#include "platform/windows/win_capture.h"

namespace zelvo::windows_host {

std::optional<std::vector<ports::MonitorInfo>> WinMonitors::list() {
    struct Walk {
        std::vector<ports::MonitorInfo> monitors;
        std::vector<RECT> areas;
    } walk;
    // The callback gets the Walk through the LPARAM, so both vectors grow in step and share one
    // index.
    const BOOL done = ::EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM param) -> BOOL {
            auto& w = *reinterpret_cast<Walk*>(param);
            ports::MonitorInfo info;
            // The handle's value is cut to its low 32 bits to form the id.
            info.id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(monitor));
            MONITORINFO details{};
            details.cbSize = sizeof details;
            // Stays an empty rectangle when GetMonitorInfoW fails, so that monitor keeps its slot
            // but covers no area.
            RECT area{};
            if (::GetMonitorInfoW(monitor, &details)) {
                info.primary = (details.dwFlags & MONITORINFOF_PRIMARY) != 0;
                area = details.rcMonitor;
            }
            w.monitors.push_back(info);
            w.areas.push_back(area);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    // Stored before the result is checked, so a failed walk still replaces the earlier areas.
    areas_ = walk.areas;
    if (!done) return std::nullopt;
    return walk.monitors;
}

std::optional<ports::RgbaPicture> WinMonitors::capture(std::size_t index) {
    // An index past the last list gives no picture, as does any call before list().
    if (index >= areas_.size()) return std::nullopt;
    return capture_screen_area(areas_[index]);
}

}  // namespace zelvo::windows_host
