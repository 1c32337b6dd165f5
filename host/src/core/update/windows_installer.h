#pragma once
// The Windows install flow: the verified installer goes to a temporary file, starts in
// passive mode with a request to start the client again, and the running client exits.

#include <string>
#include <vector>

#include "core/ports/installer.h"
#include "core/ports/windows_install.h"
#include "core/result.h"

namespace zelvo::core::update {

/// How the running copy was installed; names the manifest key and the launch command.
enum class WindowsInstallerKind { nsis, msi };

/// The manifest key suffix of a kind: "nsis" or "msi".
std::string_view to_string(WindowsInstallerKind kind);

/// One program start: the executable and its arguments.
struct LaunchCommand {
    std::string program;
    std::vector<std::string> arguments;
};

/// The passive, restarting launch of an installer saved at `path`. Our NSIS package reads
/// /P (passive: progress only) and /R (start the client when done); the MSI package is run
/// by msiexec with /passive and its AUTOLAUNCHAPP property.
LaunchCommand passive_launch_command(WindowsInstallerKind kind, const std::string& path);

class WindowsInstaller final : public ports::Installer {
public:
    WindowsInstaller(WindowsInstallerKind kind, ports::WindowsInstallPlatform& platform)
        : kind_(kind), platform_(platform) {}
    Status install(std::span<const std::uint8_t> file, const std::string& version) override;

private:
    WindowsInstallerKind kind_;
    ports::WindowsInstallPlatform& platform_;
};

}  // namespace zelvo::core::update
