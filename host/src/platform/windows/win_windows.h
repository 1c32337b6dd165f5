#pragma once
// Top-level windows of the Windows desktop for the capture listing.

#include <windows.h>

#include <optional>
#include <string>

#include "core/ports/capture.h"
#include "platform/windows/window_rules.h"

namespace zelvo::windows_host {

/// The handle behind a 32-bit window id. Window handles carry 32 significant bits and
/// are sign-extended on 64-bit Windows.
HWND window_from_id(std::uint32_t id);
/// The 32-bit id of a window handle.
std::uint32_t id_from_window(HWND window);

/// Reads the facts the enumeration rules look at.
WindowFacts read_window_facts(HWND window);

/// The window's extended frame bounds from the compositor, or its window rectangle when
/// the compositor cannot tell (no compositor, or an older system).
std::optional<RECT> frame_bounds(HWND window);

/// A whole window's text as UTF-16, however long; empty when there is none.
std::wstring read_whole_title(HWND window);

class WinWindows : public ports::Windows {
public:
    std::uint32_t own_process_id() override;
    std::optional<std::vector<ports::WindowHandle>> list() override;
    std::optional<bool> minimized(ports::WindowHandle window) override;
    std::optional<std::string> title(ports::WindowHandle window) override;
    std::optional<std::uint32_t> process_id(ports::WindowHandle window) override;
    std::optional<ports::WindowSize> size(ports::WindowHandle window) override;
    /// From the version resource of the process's executable, else its file name.
    std::optional<std::string> app_name(ports::WindowHandle window) override;
    /// The window's own content, drawn by the window itself into a bitmap.
    std::optional<ports::RgbaPicture> capture(ports::WindowHandle window) override;
};

}  // namespace zelvo::windows_host
