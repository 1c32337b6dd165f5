#include "core/update/windows_installer.h"

#include <gtest/gtest.h>

#include "update/minisign_fixture.h"

namespace zelvo::core::update {
namespace {

/// Records every platform call in order.
class FakeWindows final : public ports::WindowsInstallPlatform {
public:
    std::vector<std::string> calls;
    bool launch_fails = false;
    Status launch(const std::string& program, const std::vector<std::string>& arguments) override {
        std::string call = "launch " + program;
        for (const auto& a : arguments) call += " " + a;
        calls.push_back(call);
        if (launch_fails) return Error{"access denied"};
        return ok_status();
    }
    void exit_process(int code) override { calls.push_back("exit " + std::to_string(code)); }
};

TEST(WindowsInstaller, NamesStartsPassivelyAndExits) {
    struct Case {
        WindowsInstallerKind kind;
        const char* name;
        std::vector<std::string> calls;
    } cases[] = {
        {WindowsInstallerKind::nsis, "zelvo-client-update-setup.exe", {"launch $ /P /R", "exit 0"}},
        {WindowsInstallerKind::msi,
         "zelvo-client-update.msi",
         {"launch msiexec.exe /i $ /passive AUTOLAUNCHAPP=True", "exit 0"}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::write_file(dir.path() / "zelvo-client-update", std::string("MZ\1\2", 4));
        const auto installer_path = (dir.path() / c.name).string();
        FakeWindows platform;
        WindowsInstaller installer(c.kind, platform);
        EXPECT_TRUE(installer.install(dir.path() / "zelvo-client-update", "0.3.0"));
        // The download takes the fixed name beside it; that path is what gets started.
        EXPECT_EQ(test::read_file(installer_path), std::string("MZ\1\2", 4));
        auto expected = c.calls;
        expected[0].replace(expected[0].find('$'), 1, installer_path);
        EXPECT_EQ(platform.calls, expected);
    }
}

TEST(WindowsInstaller, FailedStartKeepsTheClientRunning) {
    test::TempDir dir;
    test::write_file(dir.path() / "zelvo-client-update", "MZ");
    FakeWindows platform;
    platform.launch_fails = true;
    WindowsInstaller installer(WindowsInstallerKind::nsis, platform);
    auto result = installer.install(dir.path() / "zelvo-client-update", "0.3.0");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "the installer could not be started: access denied");
    EXPECT_EQ(platform.calls.back().rfind("launch", 0), 0u);  // no exit
}

TEST(WindowsInstaller, MissingDownloadIsNotStarted) {
    test::TempDir dir;
    FakeWindows platform;
    WindowsInstaller installer(WindowsInstallerKind::msi, platform);
    auto result = installer.install(dir.path() / "zelvo-client-update", "0.3.0");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().rfind("the installer could not be saved: ", 0), 0u) << result.error();
    EXPECT_TRUE(platform.calls.empty());
}

}  // namespace
}  // namespace zelvo::core::update
