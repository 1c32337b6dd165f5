/*
 * Tests download-name cleaning, the Russian download notices, and window-theme parsing, palettes
 * and the set_window_theme command registered on a CommandDispatcher.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bridge/dispatcher.h"
#include "core/desktop/downloads.h"
#include "core/desktop/window_theme.h"

using namespace zelvo::core;

namespace {

struct NameCase {
    std::string suggested;
    std::string offered;
};

class SafeDownloadName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeDownloadName, OffersOnlyAPlainFileName) {
    EXPECT_EQ(safe_download_name(GetParam().suggested), GetParam().offered);
}

// Only the last segment after '/' or '\' survives, control characters are dropped, and leading or
// trailing spaces and dots are trimmed. Anything left empty, as with "..." or "dir/", becomes
// kFallbackDownloadName.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeDownloadName,
    ::testing::Values(NameCase{"zelvo-общий-2026-01-02.md", "zelvo-общий-2026-01-02.md"},
                      NameCase{"../../.bashrc", "bashrc"}, NameCase{"C:\\Users\\a\\отчёт.pdf", "отчёт.pdf"},
                      NameCase{"/etc/passwd", "passwd"}, NameCase{"a\nb\tc\x7f.txt", "abc.txt"},
                      NameCase{"  file. . ", "file"}, NameCase{"", std::string(kFallbackDownloadName)},
                      NameCase{"...", std::string(kFallbackDownloadName)},
                      NameCase{"dir/", std::string(kFallbackDownloadName)}));

// 150 two-byte letters plus ".txt" make 304 bytes, cut to 200 bytes, which is exactly 100 letters.
TEST(SafeDownloadName, CutsLongNamesBetweenCharacters) {
    std::string name;
    for (int i = 0; i < 150; ++i) name += "ж";  // two bytes each
    name += ".txt";
    const std::string offered = safe_download_name(name);
    EXPECT_LE(offered.size(), 200u);
    EXPECT_EQ(offered, std::string(name, 0, 200));
    // Odd limit: a letter that does not fit whole is left out, not split.
    const std::string shifted = safe_download_name("x" + name);
    EXPECT_EQ(shifted.size(), 199u);
    EXPECT_EQ(shifted, "x" + std::string(name, 0, 198));
}

TEST(DownloadNotices, NameTheFileInRussian) {
    EXPECT_EQ(download_saved_notice("a.md"), "Файл «a.md» сохранён");
    EXPECT_EQ(download_failed_notice("a.md"), "Не удалось сохранить файл «a.md»");
}

TEST(WindowTheme, ParsesTheInterfacesNamesOnly) {
    EXPECT_EQ(parse_window_theme("dark"), WindowTheme::Dark);
    EXPECT_EQ(parse_window_theme(" light\n"), WindowTheme::Light);
    // Only the exact lower-case names match once surrounding whitespace is trimmed; case, empty
    // input and longer words are refused.
    for (const char* bad : {"", "  ", "Dark", "system", "darkness"})
        EXPECT_EQ(parse_window_theme(bad), std::nullopt) << bad;
    EXPECT_EQ(parse_window_theme(theme_name(WindowTheme::Dark)), WindowTheme::Dark);
    EXPECT_EQ(parse_window_theme(theme_name(WindowTheme::Light)), WindowTheme::Light);
}

TEST(WindowTheme, BackgroundsAreThePalettes) {
    EXPECT_EQ(theme_background(WindowTheme::Dark), (Rgb{0x14, 0x14, 0x14}));
    EXPECT_EQ(theme_background(WindowTheme::Light), (Rgb{0xf3, 0xe6, 0xc6}));
    EXPECT_EQ(kDefaultWindowTheme, WindowTheme::Light);
}

TEST(WindowTheme, TheCommandAppliesValidModesAndRefusesTheRest) {
    bridge::CommandDispatcher commands;
    std::vector<WindowTheme> applied;
    register_window_theme_command(commands, [&](WindowTheme t) { applied.push_back(t); });

    auto answer = commands.dispatch("set_window_theme", {{"mode", "dark"}});
    ASSERT_TRUE(answer.ok());
    EXPECT_TRUE(answer.value().is_null());
    // A missing mode, a non-string mode and an unknown name all get the same error and never reach
    // the callback, so applied holds only the one dark.
    for (const auto& args : {nlohmann::ordered_json::object(), nlohmann::ordered_json{{"mode", 1}},
                             nlohmann::ordered_json{{"mode", "blue"}}}) {
        auto refused = commands.dispatch("set_window_theme", args);
        ASSERT_FALSE(refused.ok()) << args.dump();
        EXPECT_EQ(refused.error(), "`mode` must be \"dark\" or \"light\"");
    }
    EXPECT_EQ(applied, std::vector<WindowTheme>{WindowTheme::Dark});
}

}  // namespace
