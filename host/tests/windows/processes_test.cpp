/*
 * Checks the process snapshot and the text helpers behind it. Copies of the helper program are
 * started under chosen file names, then each snapshot is searched for them by exact name, and the
 * path it reports is checked for forward slashes and the unchanged file name. Three snapshots
 * taken before, during and after a copy runs show that each call reads the system afresh. The
 * remaining tests check lower-casing through the system's Unicode mapping and UTF-8/UTF-16
 * conversion with U+FFFD standing in for broken input.
 */
#include "platform/windows/win_processes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "helper_process.h"
#include "platform/windows/win_text.h"

namespace zelvo::windows_host {
namespace {

// Returns the first entry whose name matches exactly, case included, or nullptr. The pointer is
// into the vector passed in, so callers that pass a temporary only compare it with nullptr within
// the same expression.
const ports::ProcessInfo* find_named(const std::vector<ports::ProcessInfo>& processes,
                                     const std::string& name) {
    auto found =
        std::find_if(processes.begin(), processes.end(), [&](const auto& p) { return p.name == name; });
    return found == processes.end() ? nullptr : &*found;
}

TEST(WinProcessSnapshot, ListsRunningProgramsWithTheirPaths) {
    // A copy of the helper whose file name is not ASCII and has capitals.
    const std::wstring copy = test::own_folder() + L"ИГРА Ω.EXE";
    // FALSE lets the copy overwrite one left by an earlier run.
    ASSERT_TRUE(::CopyFileW((test::own_folder() + L"" ZELVO_TEST_WINDOWS_EXE).c_str(), copy.c_str(), FALSE));
    {
        test::TestWindows helper;
        test::TestWindows game(copy);
        WinProcessSnapshot snapshot;
        auto processes = snapshot.take();

        const auto* listed = find_named(processes, "ZelvoTestWindows.exe");
        ASSERT_NE(listed, nullptr);
        ASSERT_TRUE(listed->executable_path);
        EXPECT_TRUE(listed->executable_path->ends_with("/ZelvoTestWindows.exe")) << *listed->executable_path;
        // Paths come back with forward slashes only.
        EXPECT_EQ(listed->executable_path->find('\\'), std::string::npos);

        const auto* renamed = find_named(processes, "ИГРА Ω.EXE");
        ASSERT_NE(renamed, nullptr);
        ASSERT_TRUE(renamed->executable_path);
        EXPECT_TRUE(renamed->executable_path->ends_with("/ИГРА Ω.EXE"));
        // The system mapping lowers the Cyrillic letters and the Greek capital omega.
        EXPECT_EQ(system_lower_case_utf8("ИГРА Ω.EXE"), "игра ω.exe");
        EXPECT_NE(find_named(processes, "zelvo_win32_tests.exe"), nullptr) << "the test itself";
    }
    ::DeleteFileW(copy.c_str());
}

TEST(WinProcessSnapshot, EveryCallIsFresh) {
    // A name no other test runs under, so tests running beside this one do not count.
    const std::wstring copy = test::own_folder() + L"FreshSnapshot.exe";
    ASSERT_TRUE(::CopyFileW((test::own_folder() + L"" ZELVO_TEST_WINDOWS_EXE).c_str(), copy.c_str(), FALSE));
    WinProcessSnapshot snapshot;
    // Taken before the copy starts, so a leftover process of that name would fail here.
    EXPECT_EQ(find_named(snapshot.take(), "FreshSnapshot.exe"), nullptr);
    {
        test::TestWindows running(copy);
        EXPECT_NE(find_named(snapshot.take(), "FreshSnapshot.exe"), nullptr);
    }
    // The test expects the process gone once `running` is out of scope.
    EXPECT_EQ(find_named(snapshot.take(), "FreshSnapshot.exe"), nullptr);
    ::DeleteFileW(copy.c_str());
}

TEST(SystemLowerCase, FollowsTheSystemsUnicodeMapping) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (auto c : std::initializer_list<Case>{
             {"VALORANT.EXE", "valorant.exe"},
             {"Cs2.exe", "cs2.exe"},
             {"ÆØÅ.EXE", "æøå.exe"},
             {"ΔΕΛΤΑ.exe", "δελτα.exe"},
             {"ЁЖИК.EXE", "ёжик.exe"},
             {"already lower.exe", "already lower.exe"},
             {"", ""},
         })
        EXPECT_EQ(system_lower_case_utf8(c.in), c.out) << c.in;
}

TEST(WinText, Utf16ConversionsReplaceBrokenText) {
    EXPECT_EQ(utf8_from_wide(L"Зельво \U0001F3AE"), "Зельво \U0001F3AE");
    // A lone high surrogate becomes U+FFFD, whose UTF-8 bytes are EF BF BD. The literal is split
    // because "\xBDb" would read b as a further hex digit.
    EXPECT_EQ(utf8_from_wide(std::wstring{L'a', wchar_t(0xD800), L'b'}),
              "a\xEF\xBF\xBD"
              "b");
    // Split for the same reason: an invalid 0xFF byte becomes U+FFFD, and 'b' must stay a letter.
    EXPECT_EQ(wide_from_utf8("a\xFF"
                             "b"),
              (std::wstring{L'a', wchar_t(0xFFFD), L'b'}));
}

}  // namespace
}  // namespace zelvo::windows_host
