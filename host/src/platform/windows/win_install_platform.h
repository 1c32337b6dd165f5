#pragma once
// What the Windows update flow does to the system: start the verified installer, end
// the client. The download itself already sits in a private folder of its own.

#include <string>
#include <vector>

#include "core/ports/windows_install.h"

namespace zelvo::windows_host {

class WinInstallPlatform : public ports::WindowsInstallPlatform {
public:
    /// Starts the program with each argument quoted for the C runtime's parser, so
    /// spaces and quotes in paths reach the program unchanged.
    core::Status launch(const std::string& program, const std::vector<std::string>& arguments) override;
    void exit_process(int code) override;
};

/// The command line that makes the C runtime hand `arguments` to a program unchanged.
std::wstring quoted_command_line(const std::vector<std::wstring>& arguments);

}  // namespace zelvo::windows_host
