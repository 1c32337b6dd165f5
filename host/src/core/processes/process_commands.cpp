/*
 * Exposes the running-process list to the page as the bridge command list_running_processes, which
 * ignores its arguments and never fails.
 */
#include "core/processes/process_commands.h"

#include "core/processes/process_names.h"

namespace zelvo::core {

void register_process_commands(bridge::CommandDispatcher& commands, ports::ProcessSnapshot& snapshot) {
    commands.add("list_running_processes", [&snapshot](const nlohmann::ordered_json&) {
        return Result<nlohmann::ordered_json>(nlohmann::ordered_json(running_process_names(snapshot)));
    });
}

}  // namespace zelvo::core
