#pragma once
// What the Windows install flow asks of the Windows back-end.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace zelvo::ports {

class WindowsInstallPlatform {
public:
    virtual ~WindowsInstallPlatform() = default;
    /// Writes `data` to a new file named `name` in the user's temporary folder; answers its path.
    virtual core::Result<std::string> write_temp_file(std::string_view name,
                                                      std::span<const std::uint8_t> data) = 0;
    /// Starts `program` with `arguments` (each passed as one argument) without waiting.
    virtual core::Status launch(const std::string& program, const std::vector<std::string>& arguments) = 0;
    /// Ends the process with `code`; does not return on a real system.
    virtual void exit_process(int code) = 0;
};

}  // namespace zelvo::ports
