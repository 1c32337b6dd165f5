#pragma once
// What the Windows update flow does to the system: save the verified installer, start
// it, end the client.

#include <string>
#include <vector>

#include "core/ports/windows_install.h"

namespace zelvo::windows_host {

class WinInstallPlatform : public ports::WindowsInstallPlatform {
public:
    /// Saves into a new folder of its own under the user's temporary folder, so a file
    /// left by an earlier attempt (or planted there) is never reused.
    core::Result<std::string> write_temp_file(std::string_view name,
                                              std::span<const std::uint8_t> data) override;
    /// Starts the program with each argument quoted for the C runtime's parser, so
    /// spaces and quotes in paths reach the program unchanged.
    core::Status launch(const std::string& program, const std::vector<std::string>& arguments) override;
    void exit_process(int code) override;
};

/// The command line that makes the C runtime hand `arguments` to a program unchanged.
std::wstring quoted_command_line(const std::vector<std::wstring>& arguments);

}  // namespace zelvo::windows_host
