#pragma once
// The process-listing command of the bridge.

#include "core/bridge/dispatcher.h"
#include "core/ports/process_snapshot.h"

namespace zelvo::core {

/// Registers `list_running_processes`; `snapshot` must outlive the dispatcher's use.
void register_process_commands(bridge::CommandDispatcher& commands, ports::ProcessSnapshot& snapshot);

}  // namespace zelvo::core
