#pragma once
// The start-up steps a back-end performs for the core's start-up routine.

#include <span>
#include <string_view>

#include "core/app_config.h"
#include "core/lifecycle/tray_menu.h"
#include "core/result.h"

namespace zelvo::ports {

/// One platform's application: its window, web view, tray and event loop.
class HostPlatform {
public:
    virtual ~HostPlatform() = default;
    /// Creates the main window with its web view and starts loading the page.
    virtual core::Status create_main_window(const core::WindowConfig& config) = 0;
    /// Grants the application's own origin its permission requests from now on.
    virtual core::Status install_permission_handler() = 0;
    /// True when the application's icon is available for the window and the tray.
    virtual bool has_app_icon() const = 0;
    /// Creates and shows the tray icon with the application's icon, tooltip and menu.
    virtual core::Status create_tray(std::string_view id, std::string_view tooltip,
                                     std::span<const core::TrayMenuItem> menu) = 0;
    /// Runs the event loop; answers the exit code once the application has exited.
    virtual core::Result<int> run_event_loop() = 0;
};

}  // namespace zelvo::ports
