#pragma once
// Wires the update facility into the host's bridge.

#include <memory>

class QObject;

namespace zelvo::core::bridge {
class Bridge;
}

namespace zelvo::linux_host::update {

class UpdateService;
struct ServiceSettings;

/// Creates the running client's update service and registers its two operations with
/// `bridge`; answers and events are delivered on `main_thread`'s thread. Keep the
/// returned service alive as long as the bridge.
std::unique_ptr<UpdateService> register_update_commands(core::bridge::Bridge& bridge, QObject* main_thread);

/// The same with explicit settings (tests).
std::unique_ptr<UpdateService> register_update_commands(core::bridge::Bridge& bridge, QObject* main_thread,
                                                        ServiceSettings settings);

}  // namespace zelvo::linux_host::update
