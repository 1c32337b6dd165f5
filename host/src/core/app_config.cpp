/*
 * Hands out the build-time identity and main-window settings as function-local constexpr statics,
 * so every call returns a reference to the same constant object, built at compile time.
 */
#include "core/app_config.h"

namespace zelvo::core {

const AppIdentity& app_identity() {
    // Positional, in AppIdentity's field order: product name, version, description, executable,
    // identifier.
    static constexpr AppIdentity identity{
        "Зельво", "0.2.14", "Zelvo desktop client", "zelvo-client", "app.zelvo.client",
    };
    return identity;
}

const WindowConfig& main_window_config() {
    // The window-title argument given to the browser engine repeats the text of kCaptureMarker;
    // the two are written separately and must stay equal.
    static constexpr WindowConfig config{
        .label = "main",
        .page = "index.html",
        .title = "Зельво",
        .width = 1200,
        .height = 800,
        .min_width = 1180,
        .min_height = 600,
        .resizable = true,
        .maximizable = true,
        .minimizable = true,
        .closable = true,
        .visible = true,
        .focus = true,
        .decorations = true,
        .shadow = true,
        .fullscreen = false,
        .maximized = false,
        .transparent = false,
        .always_on_top = false,
        .always_on_bottom = false,
        .visible_on_all_workspaces = false,
        .skip_taskbar = false,
        .content_protected = false,
        .incognito = false,
        .zoom_hotkeys = false,
        .native_drag_drop = true,
        .theme = "",
        .browser_args =
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
            "--auto-select-screen-capture-source "
            "--auto-select-window-capture-source-by-title=zlvo7f-share",
    };
    return config;
}

}  // namespace zelvo::core
