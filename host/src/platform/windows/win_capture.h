#pragma once
// Pictures of screen areas and of single windows as RGBA pixels.

#include <windows.h>

#include <optional>

#include "core/ports/capture.h"

namespace zelvo::windows_host {

/// What the screen shows in `area` (virtual-screen coordinates), layered windows included.
std::optional<ports::RgbaPicture> capture_screen_area(const RECT& area);

/// The window's whole content as the window draws it itself, even where other windows
/// cover it.
std::optional<ports::RgbaPicture> capture_window(HWND window);

}  // namespace zelvo::windows_host
