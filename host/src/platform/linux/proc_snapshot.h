#pragma once

#include "platform/process_snapshot.h"

namespace zelvo::linux_host {

/// Processes from /proc: the target of `exe` (unreadable for other users' processes and
/// kernel threads) and `comm`, the kernel's name of at most 15 bytes.
class ProcSnapshot : public platform::ProcessSnapshot {
public:
    std::vector<platform::ProcessInfo> take() override;
};

}  // namespace zelvo::linux_host
