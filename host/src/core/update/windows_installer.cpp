/*
 * Builds the passive, restarting launch for an NSIS or MSI installer and carries out the Windows
 * install. The downloaded file is renamed in its own folder to a fixed name with the right
 * extension, then launched, and then the client process exits.
 */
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

Status WindowsInstaller::install(const std::filesystem::path& file, const std::string& /*version*/) {
    // A fixed name: nothing from the manifest reaches the file system path. The system
    // starts an installer by its extension.
    std::string_view name =
        kind_ == WindowsInstallerKind::msi ? "zelvo-client-update.msi" : "zelvo-client-update-setup.exe";
    const std::filesystem::path installer = file.parent_path() / name;
    std::error_code ec;
    std::filesystem::rename(file, installer, ec);
    if (ec) return Error{"the installer could not be saved: " + ec.message()};
    // The path is passed on as UTF-8 bytes, so non-ASCII folder names survive the std::string
    // conversion.
    const std::u8string utf8 = installer.u8string();
    auto command = passive_launch_command(kind_, std::string(utf8.begin(), utf8.end()));
    if (auto started = platform_.launch(command.program, command.arguments); !started)
        return Error{"the installer could not be started: " + started.error()};
    // The process exits only after a successful launch; a failed rename or launch returns an error
    // and the client keeps running.
    platform_.exit_process(0);
    return ok_status();
}

}  // namespace zelvo::core::update
