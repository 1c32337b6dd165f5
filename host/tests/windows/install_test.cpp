// The update install flow's system side: the saved installer, its start with quoted
// arguments, and the end of the running client.

#include <gtest/gtest.h>

#include <thread>

#include "helper_process.h"
#include "platform/windows/win_install_platform.h"
#include "platform/windows/win_text.h"

namespace zelvo::windows_host {
namespace {

using namespace std::chrono_literals;

// The empty wide literal joined with the macro's string makes the whole path a wide string.
const std::wstring kHelper = test::own_folder() + L"" ZELVO_TEST_WINDOWS_EXE;

// Removes any earlier record, so wait_for_file cannot pick up a file left by a previous run.
std::wstring fresh_record_path(const wchar_t* name) {
    std::wstring path = test::own_folder() + name;
    ::DeleteFileW(path.c_str());
    return path;
}

// Polls up to 100 × 50 ms = 5 s; a missing or still empty file counts as not yet written, and the
// empty string means it never appeared.
std::string wait_for_file(const std::wstring& path) {
    for (int i = 0; i < 100; ++i) {
        auto text = test::read_whole_file(path);
        if (!text.empty()) return text;
        std::this_thread::sleep_for(50ms);
    }
    return {};
}

TEST(WinInstallPlatform, ArgumentsReachTheProgramUnchanged) {
    const std::wstring record = fresh_record_path(L"launch-record.txt");
    // Spaces, Cyrillic, an inner quote, a trailing backslash, backslashes before a quote and an
    // empty argument must each survive the command line's quoting.
    const std::vector<std::string> arguments{"record",
                                             utf8_from_wide(record),
                                             "C:\\Program Files\\Зельво\\setup.exe",
                                             "a\"b",
                                             "trailing\\",
                                             "\\\\server\\share\\\"q\"",
                                             "",
                                             "/P"};
    WinInstallPlatform platform;
    auto started = platform.launch(utf8_from_wide(kHelper), arguments);
    ASSERT_TRUE(started) << started.error();
    auto lines = test::lines_of(wait_for_file(record));
    // The first two arguments select the helper's record mode and its file, so only the third
    // onward are written.
    EXPECT_EQ(lines, std::vector<std::string>(arguments.begin() + 2, arguments.end()));
    ::DeleteFileW(record.c_str());
}

TEST(WinInstallPlatform, MissingProgramFailsToLaunch) {
    WinInstallPlatform platform;
    EXPECT_FALSE(platform.launch("C:\\nowhere\\setup.exe", {"/P"}));
}

TEST(WindowsInstallFlow, StartsThePassiveInstallerAndExitsWithZero) {
    const std::wstring record = fresh_record_path(L"install-record.txt");
    ::SetEnvironmentVariableW(L"ZELVO_TEST_RECORD", record.c_str());
    auto code = test::run_to_end(L"\"" + kHelper + L"\" install", 20s);
    ::SetEnvironmentVariableW(L"ZELVO_TEST_RECORD", nullptr);
    ASSERT_TRUE(code) << "the client did not end";
    EXPECT_EQ(*code, 0u);
    auto lines = test::lines_of(wait_for_file(record));
    ASSERT_EQ(lines.size(), 3u);
    // The installer is the saved copy in a fresh temporary folder, started with the
    // passive and restart switches.
    EXPECT_NE(lines[0].find("zelvo-update-"), std::string::npos) << lines[0];
    // The first line is the path the copy was started from.
    EXPECT_TRUE(lines[0].ends_with("\\zelvo-client-update-setup.exe")) << lines[0];
    EXPECT_EQ(lines[1], "/P");
    EXPECT_EQ(lines[2], "/R");
    ::DeleteFileW(record.c_str());
}

}  // namespace
}  // namespace zelvo::windows_host
