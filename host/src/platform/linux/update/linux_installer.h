#pragma once
// Installing a verified release on Linux. Two release kinds:
//  - appimage: the client is one self-contained executable file. The new file is written
//    next to it under a hidden temporary name, flushed to disk, given the old file's mode
//    and renamed over it in one step, so the path always holds either the old or the new
//    client; the running process keeps its own copy open until it restarts.
//  - deb: the verified package goes to a private temporary folder and is handed to the
//    system package manager, which replaces the installed files under its own locking.
// Both run only after signature verification; on any failure the old client stays.

#include <optional>
#include <string>
#include <vector>

#include "core/ports/installer.h"

namespace zelvo::linux_host::update {

enum class ReleaseKind { appimage, deb };

/// Manifest key suffix of a kind: "appimage" or "deb".
std::string_view to_string(ReleaseKind kind);

/// How the running copy was installed and where.
struct RunningInstall {
    ReleaseKind kind;
    /// The AppImage file to replace; empty for deb.
    std::string path;
};

/// Looks at the running process: started from an AppImage ($APPIMAGE) or from a system
/// package (an executable under /usr/). Nullopt for copies run from a build folder,
/// which are never replaced.
std::optional<RunningInstall> detect_running_install();

/// Replaces one executable file atomically.
class AppImageInstaller final : public ports::Installer {
public:
    explicit AppImageInstaller(std::string target) : target_(std::move(target)) {}
    core::Status install(std::span<const std::uint8_t> file, const std::string& version) override;

private:
    std::string target_;
};

/// Hands a package file to a package-manager command; the file's path is appended as the
/// last argument. The default asks for administrator rights through polkit.
class PackageInstaller final : public ports::Installer {
public:
    explicit PackageInstaller(std::vector<std::string> command = {"pkexec", "dpkg", "-i"})
        : command_(std::move(command)) {}
    core::Status install(std::span<const std::uint8_t> file, const std::string& version) override;

private:
    std::vector<std::string> command_;
};

/// Reports that this copy cannot be replaced (run from a build folder).
class UnsupportedInstaller final : public ports::Installer {
public:
    core::Status install(std::span<const std::uint8_t> file, const std::string& version) override;
};

}  // namespace zelvo::linux_host::update
