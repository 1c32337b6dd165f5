#pragma once
// Window titles on Windows, for marking a window for capture.

#include <memory>

#include "core/ports/capture.h"

namespace zelvo::windows_host {

/// Reads titles with GetWindowTextW and writes them with WM_SETTEXT sent under a
/// time-out, so a hung application cannot hold the caller. Holds no state: any thread
/// may use its own copy.
class WinWindowTitles : public ports::WindowTitles {
public:
    static std::unique_ptr<ports::WindowTitles> open();

    bool exists(std::uint32_t id) override;
    /// The whole title; the window's own thread is not asked for windows of other
    /// processes, so a hung window still answers.
    std::u16string title(std::uint32_t id) override;
    /// True when the window's thread handled WM_SETTEXT within `timeout` and took the
    /// text; false for a hung thread (no waiting at all once the system has marked it
    /// as hung) and for a window that is gone.
    bool set_title(std::uint32_t id, std::u16string_view title, std::chrono::milliseconds timeout) override;
};

}  // namespace zelvo::windows_host
