#pragma once
// The host put together: what every back-end's entry point calls. A back-end builds its
// implementations of the ports, hands them over here, connects its window and scheme to
// the parts this exposes, and runs.

#include <functional>
#include <string>
#include <string_view>

#include "core/bridge/bridge.h"
#include "core/capture/capture_commands.h"
#include "core/lifecycle/main_window.h"
#include "core/lifecycle/tray_menu.h"
#include "core/ports/host_platform.h"
#include "core/ports/process_snapshot.h"
#include "core/ports/web_view.h"
#include "core/ports/window_shell.h"
#include "core/update/update_commands.h"

namespace zelvo::core {

/// A back-end's implementations of the ports; each must outlive the Host.
struct HostPorts {
    ports::HostPlatform& platform;
    ports::WindowShell& shell;
    ports::WebView& web_view;
    ports::ProcessSnapshot& processes;
    capture::CapturePlatform capture;
    update::UpdateOperations& updates;
};

class Host {
public:
    /// Builds the bridge, the window lifecycle and the tray controller, and registers
    /// every command of the bridge: updates, capture, processes.
    explicit Host(HostPorts ports);

    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    /// Answers one bridge request text sent by a document of `origin`.
    std::string handle_request(std::string_view origin, std::string_view request) {
        return bridge_.handle(origin, request);
    }
    bridge::Bridge& bridge() { return bridge_; }
    MainWindowLifecycle& lifecycle() { return lifecycle_; }
    TrayController& tray() { return tray_; }

    /// Start-up and the event loop (run_host); answers the process's exit code.
    int run(const std::function<void(std::string_view)>& fatal);

private:
    HostPorts ports_;
    bridge::Bridge bridge_;
    MainWindowLifecycle lifecycle_;
    TrayController tray_;
};

}  // namespace zelvo::core
