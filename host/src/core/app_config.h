#pragma once
// What the desktop host is and how its one window looks, fixed at build time.

#include <string_view>

namespace zelvo::core {

/// Application identity.
struct AppIdentity {
    std::string_view product_name;
    std::string_view version;
    std::string_view description;
    std::string_view executable;
    /// Reverse-domain identifier; names the per-user data folder, so it never changes.
    std::string_view identifier;
};

/// Configuration of the main window.
struct WindowConfig {
    std::string_view label;
    std::string_view page;
    std::string_view title;
    int width;
    int height;
    int min_width;
    int min_height;
    bool resizable;
    bool maximizable;
    bool minimizable;
    bool closable;
    bool visible;
    bool focus;
    bool decorations;
    bool shadow;
    bool fullscreen;
    bool maximized;
    bool transparent;
    bool always_on_top;
    bool always_on_bottom;
    bool visible_on_all_workspaces;
    bool skip_taskbar;
    bool content_protected;
    bool incognito;
    bool zoom_hotkeys;
    bool native_drag_drop;
    /// Empty: the window follows the system theme.
    std::string_view theme;
    /// Arguments handed to the embedded browser engine, exactly as written.
    std::string_view browser_args;
};

/// Title marker a window carries while the page's capture request should select it.
inline constexpr std::string_view kCaptureMarker = "zlvo7f-share";

/// The application's identity.
const AppIdentity& app_identity();

/// The one main window.
const WindowConfig& main_window_config();

}  // namespace zelvo::core
