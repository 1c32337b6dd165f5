#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/capture/app_names.h"

namespace fs = std::filesystem;
using zelvo::linux_host::capture::DesktopEntries;
using zelvo::linux_host::capture::executable_name;

namespace {

class AppNames : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("zelvo-app-names-" + std::to_string(::getpid()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void entry(const std::string& dir, const std::string& file, const std::string& text) {
        const fs::path path = root_ / dir / "applications" / file;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    fs::path dir(const std::string& name) const { return root_ / name; }

    fs::path root_;
};

}  // namespace

TEST_F(AppNames, FindsTheDesktopEntryByWindowClassOrId) {
    entry("home", "org.example.Notes.desktop",
          "[Desktop Entry]\nType=Application\nName=Notes\nName[ru]=Заметки\nExec=notes\n");
    entry("home", "player.desktop",
          "# a comment\n[Desktop Entry]\nName=Media\\sPlayer\nStartupWMClass=mpv-Main\n"
          "[Desktop Action New]\nName=New window\n");
    entry("home", "kde/konsole.desktop", "[Desktop Entry]\nName=Konsole\n");
    entry("home", "nameless.desktop", "[Desktop Entry]\nExec=x\n");
    // The user's own entry hides the system's one of the same id.
    entry("home", "editor.desktop", "[Desktop Entry]\nName=My Editor\n");
    entry("system", "editor.desktop", "[Desktop Entry]\nName=Editor\n");
    entry("system", "removed.desktop", "[Desktop Entry]\nName=Removed\n");
    entry("home", "removed.desktop", "[Desktop Entry]\nName=Removed\nHidden=true\n");
    entry("system", "other.desktop", "[Desktop Entry]\nName=Other\nStartupWMClass=Shared\n");
    entry("system", "not-an-entry.txt", "[Desktop Entry]\nName=Text\n");

    const DesktopEntries entries({dir("home"), dir("system")}, {"ru_RU", "ru"});
    struct Case {
        const char* res_class;
        const char* res_name;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases{
        {"MPV-MAIN", "mpv", "Media Player"},     // StartupWMClass, ignoring case
        {"Notes", "notes", "Заметки"},           // last part of a reverse-DNS id, localized
        {"org.example.Notes", "", "Заметки"},    // the whole id
        {"", "kde-konsole", "Konsole"},          // an id from a subfolder, by the name part
        {"Editor", "editor", "My Editor"},       // the earlier folder wins
        {"Removed", "removed", std::nullopt},    // hidden by a Hidden=true entry
        {"Nameless", "nameless", std::nullopt},  // no Name
        {"Shared", "shared", "Other"},          {"not-an-entry", "", std::nullopt},
        {"Unknown", "unknown", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(entries.name_for(c.res_class, c.res_name), c.name) << c.res_class;

    // Without a matching language the plain Name is used.
    const DesktopEntries english({dir("home")}, {"de_DE", "de"});
    EXPECT_EQ(english.name_for("Notes", ""), "Notes");
    // Missing folders are no error.
    EXPECT_EQ(DesktopEntries({dir("nowhere")}, {}).name_for("Notes", ""), std::nullopt);
}

TEST_F(AppNames, FallsBackToTheExecutablesFileName) {
    EXPECT_EQ(executable_name(::getpid()), "zelvo_host_linux_capture_tests");
    EXPECT_EQ(executable_name(0), std::nullopt);
    EXPECT_EQ(executable_name(-1), std::nullopt);

    // A replaced executable is named without the kernel's mark; an unreadable one is unknown.
    fs::create_directories(dir("proc/42"));
    fs::create_symlink("/opt/game/Game.x86_64 (deleted)", dir("proc/42/exe"));
    EXPECT_EQ(executable_name(42, dir("proc")), "Game.x86_64");
    EXPECT_EQ(executable_name(43, dir("proc")), std::nullopt);
}
