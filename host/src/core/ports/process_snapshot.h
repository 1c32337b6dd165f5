#pragma once
// What the core asks of the platform about running processes.

#include <optional>
#include <string>
#include <vector>

namespace zelvo::ports {

/// One running process as the system reports it. Texts are raw bytes, not checked.
struct ProcessInfo {
    /// Path of the executable file, when the system tells it.
    std::optional<std::string> executable_path;
    /// The system's own name for the process.
    std::string name;
    /// The arguments the process was started with, argument 0 first. Read only for
    /// processes of Wine's loader (see core/processes/process_names.h); empty otherwise.
    std::vector<std::string> command_line{};
};

class ProcessSnapshot {
public:
    virtual ~ProcessSnapshot() = default;
    /// A fresh list of all running processes; never cached between calls.
    virtual std::vector<ProcessInfo> take() = 0;
};

}  // namespace zelvo::ports
