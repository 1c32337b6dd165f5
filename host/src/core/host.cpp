/*
 * Host keeps the ports and builds bridge, window lifecycle and tray controller on top of them,
 * then registers the update, capture and process commands on the bridge's dispatcher.
 */
#include "core/host.h"

#include "core/processes/process_commands.h"
#include "core/startup.h"

namespace zelvo::core {

// Members are built in declaration order: bridge_ before lifecycle_, which uses it as event sink,
// and lifecycle_ before tray_, which holds it.
Host::Host(HostPorts ports)
    : ports_(std::move(ports)),
      bridge_(ports_.web_view),
      lifecycle_(ports_.shell, bridge_),
      tray_(ports_.shell, bridge_, lifecycle_) {
    update::register_update_commands(bridge_.commands(), ports_.updates,
                                     [this](std::uint32_t channel, const nlohmann::ordered_json& message) {
                                         return bridge_.send(channel, message);
                                     });
    capture::register_capture_commands(bridge_.commands(), ports_.capture);
    register_process_commands(bridge_.commands(), ports_.processes);
}

int Host::run(const std::function<void(std::string_view)>& fatal) { return run_host(ports_.platform, fatal); }

}  // namespace zelvo::core
