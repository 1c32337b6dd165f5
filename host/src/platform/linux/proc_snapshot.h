#pragma once

#include "core/ports/process_snapshot.h"

namespace zelvo::linux_host {

/// Processes from /proc: the target of `exe` (unreadable for other users' processes and
/// kernel threads) and `comm`, the kernel's name of at most 15 bytes; for Wine's loader
/// also `cmdline`, where Wine shows the Windows program it runs.
class ProcSnapshot : public ports::ProcessSnapshot {
public:
    std::vector<ports::ProcessInfo> take() override;
};

}  // namespace zelvo::linux_host
