#pragma once
// Wires the update facility into the host's bridge.

#include <memory>

// The bridge first: Qt defines `emit` as a macro unless QT_NO_KEYWORDS is set.
#include "core/bridge/bridge.h"
#include "platform/linux/update/update_service.h"

namespace zelvo::linux_host::update {

/// Creates the running client's update service and registers its two operations with
/// `bridge`; answers and events are delivered on `main_thread`'s thread. Keep the
/// returned service alive as long as the bridge.
std::unique_ptr<UpdateService> register_update_commands(core::bridge::Bridge& bridge, QObject* main_thread);

/// The same with explicit settings (tests).
std::unique_ptr<UpdateService> register_update_commands(core::bridge::Bridge& bridge, QObject* main_thread,
                                                        ServiceSettings settings);

}  // namespace zelvo::linux_host::update
