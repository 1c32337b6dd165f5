#include "core/update/windows_installer.h"

namespace zelvo::core::update {

std::string_view to_string(WindowsInstallerKind kind) {
    return kind == WindowsInstallerKind::msi ? "msi" : "nsis";
}

LaunchCommand passive_launch_command(WindowsInstallerKind kind, const std::string& path) {
    if (kind == WindowsInstallerKind::msi)
        return {"msiexec.exe", {"/i", path, "/passive", "AUTOLAUNCHAPP=True"}};
    return {path, {"/P", "/R"}};
}

Status WindowsInstaller::install(std::span<const std::uint8_t> file, const std::string& /*version*/) {
    // A fixed name: nothing from the manifest reaches the file system path.
    std::string_view name =
        kind_ == WindowsInstallerKind::msi ? "zelvo-client-update.msi" : "zelvo-client-update-setup.exe";
    auto path = platform_.write_temp_file(name, file);
    if (!path) return Error{"the installer could not be saved: " + path.error()};
    auto command = passive_launch_command(kind_, path.value());
    if (auto started = platform_.launch(command.program, command.arguments); !started)
        return Error{"the installer could not be started: " + started.error()};
    platform_.exit_process(0);
    return ok_status();
}

}  // namespace zelvo::core::update
