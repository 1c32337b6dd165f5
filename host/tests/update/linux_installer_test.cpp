/*
 * Tests the Linux update installers and the detection of the running install, each against real
 * files in fresh temporary folders. AppImageInstaller gets a target path, which may be a symlink.
 * It must overwrite the file behind that path, keep its permission bits and leave no extra files,
 * and it must fail cleanly when the target is missing. PackageInstaller gets a command vector, and
 * the test expects the download path to be passed to it as the next argument. A nonzero exit, or a
 * program that cannot start, counts as an error.
 */
#include "platform/linux/update/linux_installer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "update/minisign_fixture.h"

namespace zelvo::linux_host::update {
namespace {

using namespace zelvo::test;
namespace fs = std::filesystem;

// Sorts the names so that comparisons do not depend on the order in which the directory is
// iterated.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// A verified download as the updater hands it over: a file in a folder of its own.
struct Download {
    TempDir dir;
    fs::path file;
    // `file` is built from `dir`. This works only because `dir` is declared first and so is
    // constructed before this initialiser runs.
    explicit Download(const std::string& content) : file(dir.path() / "zelvo-client-update") {
        write_file(file, content);
    }
};

TEST(AppImageInstaller, ReplacesTheFileInOneStepKeepingItsMode) {
    TempDir dir;
    auto target = dir.path() / "Zelvo.AppImage";
    write_file(target, "old client");
    ::chmod(target.c_str(), 0750);
    // The client may be started through a link; the file itself is replaced.
    fs::create_symlink(target, dir.path() / "zelvo");

    AppImageInstaller installer((dir.path() / "zelvo").string());
    Download download("new client");
    auto result = installer.install(download.file, "0.3.0");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(read_file(target), "new client");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "zelvo"));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits of
    // `st_mode`. The expected result is exactly the 0750 set above.
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    // Exactly the two original names must remain, so any temporary or backup file used during the
    // replacement must be gone afterwards.
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"Zelvo.AppImage", "zelvo"}));
}

TEST(AppImageInstaller, MissingTargetFailsAndLeavesNothing) {
    TempDir dir;
    AppImageInstaller installer((dir.path() / "gone.AppImage").string());
    Download download("new");
    auto result = installer.install(download.file, "0.3.0");
    ASSERT_FALSE(result);
    // The download sits in its own TempDir, so an empty `dir` shows that nothing was created
    // beside the missing target.
    EXPECT_TRUE(entries(dir.path()).empty());
}

TEST(PackageInstaller, HandsTheDownloadedPackageToTheCommand) {
    TempDir dir;
    auto copy = dir.path() / "received.deb";
    auto seen = dir.path() / "path.txt";
    // The command copies the package it was given and notes its path.
    PackageInstaller installer(
        {"/bin/sh", "-c", "cp -- \"$1\" \"$0\" && printf %s \"$1\" > \"$0.path\"", copy.string()});
    // Inside the script, `$0` is the copy path given in the vector and `$1` is the download path.
    // Copying `$1` therefore proves the installer passed the real file.
    Download download("package bytes");
    auto result = installer.install(download.file, "0.3.0");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(read_file(copy), "package bytes");
    // The `.path` file holds `$1` exactly as received, so this checks that the download's own path
    // was passed.
    EXPECT_EQ(read_file(copy.string() + ".path"), download.file.string());
}

TEST(PackageInstaller, FailingOrMissingCommandIsAnError) {
    PackageInstaller failing({"/bin/false"});
    Download download("x");
    auto r1 = failing.install(download.file, "0.3.0");
    ASSERT_FALSE(r1);
    // `/bin/false` exits with 1, and the message carries that number.
    EXPECT_EQ(r1.error(), "the package installer failed with status 1");
    PackageInstaller missing({"/nonexistent/package-tool"});
    // A program that cannot be started is also a failure. Its wording is not checked here.
    EXPECT_FALSE(missing.install(download.file, "0.3.0"));
}

TEST(RunningInstall, AppImageVariableNamesTheFile) {
    ::setenv("APPIMAGE", "/opt/apps/Zelvo.AppImage", 1);
    auto running = detect_running_install();
    ::unsetenv("APPIMAGE");
    // APPIMAGE is unset before the first assertion, so an ASSERT that returns early cannot leave
    // the variable set for later tests.
    ASSERT_TRUE(running);
    EXPECT_EQ(running->kind, ReleaseKind::appimage);
    EXPECT_EQ(running->path, "/opt/apps/Zelvo.AppImage");
    // A test binary in a build folder is neither.
    EXPECT_FALSE(detect_running_install());
}

}  // namespace
}  // namespace zelvo::linux_host::update
