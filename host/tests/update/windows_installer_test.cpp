/*
 * Tests for WindowsInstaller through a fake platform that records each call as a line of text. The
 * installer writes the downloaded bytes to a named temp file and launches it with arguments for a
 * passive install and restart. After a successful launch it exits the process with code 0; after a
 * failed launch it returns the error and does not exit.
 */
#include "core/update/windows_installer.h"

#include <gtest/gtest.h>

namespace zelvo::core::update {
namespace {

/// Records every platform call in order.
class FakeWindows final : public ports::WindowsInstallPlatform {
public:
    std::vector<std::string> calls;
    std::string written;
    bool launch_fails = false;

    // Returns a temp path so the launch line shows where the file was written.
    Result<std::string> write_temp_file(std::string_view name, std::span<const std::uint8_t> data) override {
        written.assign(data.begin(), data.end());
        calls.push_back("write " + std::string(name));
        return "C:\\Temp\\" + std::string(name);
    }
    // With launch_fails set, the launch is still recorded before it fails, so the test can check
    // that no exit follows.
    Status launch(const std::string& program, const std::vector<std::string>& arguments) override {
        std::string call = "launch " + program;
        for (const auto& a : arguments) call += " " + a;
        calls.push_back(call);
        if (launch_fails) return Error{"access denied"};
        return ok_status();
    }
    void exit_process(int code) override { calls.push_back("exit " + std::to_string(code)); }
};

TEST(WindowsInstaller, SavesStartsPassivelyAndExits) {
    const std::uint8_t data[] = {'M', 'Z', 1, 2};
    struct Case {
        WindowsInstallerKind kind;
        std::vector<std::string> calls;
    } cases[] = {
        {WindowsInstallerKind::nsis,
         {"write zelvo-client-update-setup.exe", "launch C:\\Temp\\zelvo-client-update-setup.exe /P /R",
          "exit 0"}},
        {WindowsInstallerKind::msi,
         {"write zelvo-client-update.msi",
          "launch msiexec.exe /i C:\\Temp\\zelvo-client-update.msi /passive AUTOLAUNCHAPP=True", "exit 0"}},
    };
    for (const auto& c : cases) {
        FakeWindows platform;
        WindowsInstaller installer(c.kind, platform);
        EXPECT_TRUE(installer.install(data, "0.3.0"));
        EXPECT_EQ(platform.calls, c.calls);
        EXPECT_EQ(platform.written, std::string("MZ\1\2", 4));
    }
}

TEST(WindowsInstaller, FailedStartKeepsTheClientRunning) {
    FakeWindows platform;
    platform.launch_fails = true;
    WindowsInstaller installer(WindowsInstallerKind::nsis, platform);
    auto result = installer.install({}, "0.3.0");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "the installer could not be started: access denied");
    // The launch is the last recorded call, so a failed start returns its error without exiting.
    EXPECT_EQ(platform.calls.back().rfind("launch", 0), 0u);  // no exit
}

}  // namespace
}  // namespace zelvo::core::update
