/*
 * Builds the update service and registers its operations in the bridge's command table; the
 * overload without settings uses ServiceSettings::defaults().
 */
#include "platform/linux/update/register_update_commands.h"

namespace zelvo::linux_host::update {

std::unique_ptr<UpdateService> register_update_commands(core::bridge::Bridge& bridge, QObject* main_thread) {
    return register_update_commands(bridge, main_thread, ServiceSettings::defaults());
}

std::unique_ptr<UpdateService> register_update_commands(core::bridge::Bridge& bridge, QObject* main_thread,
                                                        ServiceSettings settings) {
    auto service = std::make_unique<UpdateService>(std::move(settings), main_thread);
    core::update::register_update_commands(
        bridge.commands(), *service, [&bridge](std::uint32_t channel, const nlohmann::ordered_json& message) {
            return bridge.send(channel, message);
        });
    return service;
}

}  // namespace zelvo::linux_host::update
