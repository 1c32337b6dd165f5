#pragma once
// The Windows install flow: the verified installer goes to a temporary file, starts in
// passive mode with a request to start the client again, and the running client exits.

#include <string>
#include <vector>

#include "core/result.h"
#include "core/update/installer.h"

namespace zelvo::core::update {

/// How the running copy was installed; names the manifest key and the launch command.
enum class WindowsInstallerKind { nsis, msi };

/// The manifest key suffix of a kind: "nsis" or "msi".
std::string_view to_string(WindowsInstallerKind kind);

/// What the flow needs from the Windows back-end.
class WindowsInstallPlatform {
public:
    virtual ~WindowsInstallPlatform() = default;
    /// Writes `data` to a new file named `name` in the user's temporary folder; answers its path.
    virtual Result<std::string> write_temp_file(std::string_view name,
                                                std::span<const std::uint8_t> data) = 0;
    /// Starts `program` with `arguments` (each passed as one argument) without waiting.
    virtual Status launch(const std::string& program, const std::vector<std::string>& arguments) = 0;
    /// Ends the process with `code`; does not return on a real system.
    virtual void exit_process(int code) = 0;
};

/// One program start: the executable and its arguments.
struct LaunchCommand {
    std::string program;
    std::vector<std::string> arguments;
};

/// The passive, restarting launch of an installer saved at `path`. Our NSIS package reads
/// /P (passive: progress only) and /R (start the client when done); the MSI package is run
/// by msiexec with /passive and its AUTOLAUNCHAPP property.
LaunchCommand passive_launch_command(WindowsInstallerKind kind, const std::string& path);

class WindowsInstaller final : public Installer {
public:
    WindowsInstaller(WindowsInstallerKind kind, WindowsInstallPlatform& platform)
        : kind_(kind), platform_(platform) {}
    Status install(std::span<const std::uint8_t> file, const std::string& version) override;

private:
    WindowsInstallerKind kind_;
    WindowsInstallPlatform& platform_;
};

}  // namespace zelvo::core::update
