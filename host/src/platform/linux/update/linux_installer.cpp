/*
 * Carries out the two ways of installing a release. AppImageInstaller writes the new executable to
 * a hidden temporary file beside the resolved target and renames it over that target.
 * PackageInstaller saves the package in a fresh temporary folder, runs the configured command on
 * it, waits for the command to exit and removes the folder. detect_running_install picks the kind
 * from $APPIMAGE or from an executable under /usr/.
 */
#include "platform/linux/update/linux_installer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace zelvo::linux_host::update {

using core::Error;
using core::ok_status;
using core::Status;

namespace {

// Read right after the failing call, before another call can change errno.
std::string errno_text() { return std::strerror(errno); }

/// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }
    int get() const { return fd_; }
    // Resets fd_ to -1 so the destructor does not close the same number again after an early,
    // checked close.
    int close() {
        int rc = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// write may take fewer bytes than asked, so the span moves past what was taken: 10000 bytes may go
// as 8192 and then 1808. A call interrupted by a signal is retried; an error or a zero-byte write
// gives false.
bool write_all(int fd, std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data = data.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

/// Writes the whole file through a fresh descriptor and flushes it to disk.
Status write_and_sync(int fd, std::span<const std::uint8_t> data, mode_t mode) {
    if (!write_all(fd, data)) return Error{"the update could not be written: " + errno_text()};
    // The mode is set before fsync so that the flush covers it too.
    if (::fchmod(fd, mode) != 0) return Error{"the update could not be made executable: " + errno_text()};
    if (::fsync(fd) != 0) return Error{"the update could not be flushed to disk: " + errno_text()};
    return ok_status();
}

}  // namespace

std::string_view to_string(ReleaseKind kind) { return kind == ReleaseKind::deb ? "deb" : "appimage"; }

std::optional<RunningInstall> detect_running_install() {
    if (const char* appimage = std::getenv("APPIMAGE"); appimage && *appimage)
        return RunningInstall{ReleaseKind::appimage, appimage};
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // A failed read of /proc/self/exe, or a path outside /usr/, gives nullopt.
    if (!ec && exe.string().starts_with("/usr/")) return RunningInstall{ReleaseKind::deb, {}};
    return std::nullopt;
}

Status AppImageInstaller::install(std::span<const std::uint8_t> file, const std::string& /*version*/) {
    // Replace the real file, not a symbolic link that points at it.
    char resolved[PATH_MAX];
    if (!::realpath(target_.c_str(), resolved))
        return Error{"the installed client was not found: " + target_};
    struct stat old {};
    if (::stat(resolved, &old) != 0 || !S_ISREG(old.st_mode))
        return Error{"the installed client is not a regular file: " + std::string(resolved)};

    std::filesystem::path target(resolved);
    // Same folder, hence same file system: the final rename is atomic.
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
    Fd fd(::mkstemp(temp.data()));
    if (fd.get() < 0) return Error{"the update could not be written next to the client: " + errno_text()};

    // The old permission bits are kept and owner execute is added: 0644 becomes 0744.
    auto written = write_and_sync(fd.get(), file, (old.st_mode & 07777) | S_IXUSR);
    // The result of close is checked, since a write error can first be reported there.
    if (written && fd.close() != 0) written = Error{"the update could not be written: " + errno_text()};
    if (written && ::rename(temp.c_str(), resolved) != 0)
        written = Error{"the update could not replace the client: " + errno_text()};
    // Any failed step removes the temporary file and leaves the target as it was.
    if (!written) {
        ::unlink(temp.c_str());
        return written;
    }
    // Make the rename itself durable.
    Fd dir(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return ok_status();
}

Status PackageInstaller::install(std::span<const std::uint8_t> file, const std::string& /*version*/) {
    if (command_.empty()) return Error{"no package installer is configured"};
    std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string folder = (base / "zelvo-update-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return Error{"the update could not be saved: " + errno_text()};
    std::string package = folder + "/zelvo-client.deb";

    Status result = ok_status();
    {
        // O_EXCL refuses an existing file; the block closes the descriptor before the command
        // reads the package.
        Fd fd(::open(package.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd.get() < 0) result = Error{"the update could not be saved: " + errno_text()};
        if (result) result = write_and_sync(fd.get(), file, 0600);
    }
    if (result) {
        std::vector<std::string> args = command_;
        args.push_back(package);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawnp searches PATH for the command and returns its error number instead of
        // setting errno.
        int rc = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
        if (rc != 0) {
            result = Error{"the package installer could not be started: " + std::string(std::strerror(rc))};
        } else {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            // A command killed by a signal reports -1; a normal exit of 1 reports 1.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                result = Error{"the package installer failed with status " +
                               std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1)};
        }
    }
    std::error_code ec;
    // Cleanup runs on success and failure alike, and its own errors never replace the result.
    std::filesystem::remove_all(folder, ec);
    return result;
}

Status UnsupportedInstaller::install(std::span<const std::uint8_t> /*file*/, const std::string& /*version*/) {
    return Error{"this copy of the client was not installed from a release and cannot be updated in place"};
}

}  // namespace zelvo::linux_host::update
