#pragma once
// What the Windows install flow asks of the Windows back-end.

#include <string>
#include <vector>

#include "core/result.h"

namespace zelvo::ports {

class WindowsInstallPlatform {
public:
    virtual ~WindowsInstallPlatform() = default;
    /// Starts `program` with `arguments` (each passed as one argument) without waiting.
    virtual core::Status launch(const std::string& program, const std::vector<std::string>& arguments) = 0;
    /// Ends the process with `code`; does not return on a real system.
    virtual void exit_process(int code) = 0;
};

}  // namespace zelvo::ports
