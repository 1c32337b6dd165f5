/*
 * Tests running_process_names, which takes one snapshot of the running processes and turns each
 * into lower-cased names: the executable's file name, else the reported name, and for some loader
 * executables also a Windows-style program found among the arguments. The result holds each name
 * once in byte order. A fake snapshot returns a fixed list and counts how often it is asked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/processes/process_names.h"

using zelvo::core::running_process_names;
using zelvo::ports::ProcessInfo;

namespace {

// Returns the same list on every call and counts the calls in takes.
class FakeSnapshot : public zelvo::ports::ProcessSnapshot {
public:
    explicit FakeSnapshot(std::vector<ProcessInfo> processes) : processes_(std::move(processes)) {}
    std::vector<ProcessInfo> take() override {
        ++takes;
        return processes_;
    }
    int takes = 0;

private:
    std::vector<ProcessInfo> processes_;
};

// Runs the name listing over a one-off snapshot of the given processes.
std::vector<std::string> names_of(std::vector<ProcessInfo> processes) {
    FakeSnapshot snapshot(std::move(processes));
    return running_process_names(snapshot);
}

}  // namespace

// An executable path wins over the reported name; the reported name is used when the path is
// missing or its file name is not UTF-8; a reported name that is not UTF-8 is still listed with
// its bad byte rewritten. An empty name and a path ending in a slash give no name at all.
TEST(ProcessNames, PicksTheExecutablesFileNameElseTheReportedName) {
    struct Case {
        const char* what;
        ProcessInfo process;
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases{
        {"executable file name", {"/opt/games/cs2.exe", "cs2"}, {"cs2.exe"}},
        {"capitals", {"/opt/Riot/VALORANT.EXE", "VALORANT.EXE"}, {"valorant.exe"}},
        {"non-ASCII capitals", {"/игры/ВЕДЬМАК.exe", "x"}, {"ведьмак.exe"}},
        {"full lower-casing", {"/x/İSTANBUL.exe", "x"}, {"i\xCC\x87stanbul.exe"}},
        {"unreadable executable", {std::nullopt, "SystemD"}, {"systemd"}},
        {"executable name not UTF-8", {"/bin/ga\xFFme", "Game"}, {"game"}},
        {"reported name not UTF-8", {std::nullopt, "Ga\xC3me"}, {"ga\xEF\xBF\xBDme"}},
        {"replaced executable", {"/usr/bin/Steam (deleted)", "steam"}, {"steam"}},
        {"empty name", {std::nullopt, ""}, {}},
        {"path ending in a slash", {"/weird/", ""}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(names_of({c.process}), c.listed) << c.what;
}

// The three cs2 paths collapse into one name once lower-cased, and "zed" and "Zed" collapse too;
// "éditeur" sorts last because its first byte is above every ASCII byte, so the order is by bytes
// and not alphabetical.
TEST(ProcessNames, ListsEachNameOnceInByteOrder) {
    auto names = names_of({
        {"/games/dota2.exe", "dota2"},
        {"/games/cs2.exe", "cs2"},
        {"/games/CS2.exe", "cs2"},
        {"/games/cs2.exe", "cs2"},
        {"/apps/éditeur", "editeur"},
        {"/apps/zed", "zed"},
        {std::nullopt, "Zed"},
    });
    EXPECT_EQ(names, (std::vector<std::string>{"cs2.exe", "dota2.exe", "zed", "éditeur"}));
}

TEST(ProcessNames, TakesAFreshSnapshotEachCall) {
    FakeSnapshot snapshot(std::vector<ProcessInfo>{{"/a/b", "b"}});
    (void)running_process_names(snapshot);
    (void)running_process_names(snapshot);
    // Two calls mean two snapshots: nothing is cached between calls.
    EXPECT_EQ(snapshot.takes, 2);
    FakeSnapshot empty(std::vector<ProcessInfo>{});
    // An empty snapshot gives an empty list.
    EXPECT_TRUE(running_process_names(empty).empty());
}

// The loader stays listed under its own name beside the program found in its arguments; the
// program may sit after other arguments, its path may use either slash and contain spaces, and a
// bare ".exe" is ignored. A native executable never gains a name from its arguments.
TEST(ProcessNames, ListsAWineProgramUnderItsWindowsExecutableToo) {
    struct Case {
        const char* what;
        ProcessInfo process;
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases{
        {"Wine shows the program as a Windows path",
         {"/usr/lib/wine/wine64-preloader", "CS2.exe", {"C:\\Games\\Counter-Strike\\CS2.EXE", "-novid"}},
         {"cs2.exe", "wine64-preloader"}},
        {"Proton's loader, a path with spaces and forward slashes",
         {"/home/u/.steam/proton/files/bin/wine64", "x", {"Z:/home/u/League of Legends.exe"}},
         {"league of legends.exe", "wine64"}},
        {"started as `wine game.exe` before Wine rewrites it",
         {"/usr/bin/wine", "wine", {"wine", "factorio.exe"}},
         {"factorio.exe", "wine"}},
        {"no Windows program in the arguments",
         {"/usr/lib/wine/wine-preloader", "w", {"wineboot", "-u"}},
         {"wine-preloader"}},
        {"a native program keeps its own name only",
         {"/opt/factorio/bin/x64/factorio", "factorio", {"C:\\fake\\cs2.exe"}},
         {"factorio"}},
        {"a bare \".exe\" is no name", {"/usr/bin/wine64", "w", {"C:\\dir\\.exe"}}, {"wine64"}},
    };
    for (const auto& c : cases) EXPECT_EQ(names_of({c.process}), c.listed) << c.what;
}
