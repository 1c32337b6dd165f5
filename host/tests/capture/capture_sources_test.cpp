/*
 * Runs list_capture_sources over fake monitors and windows. Screens come first in the system's
 * order, then the windows that pass every filter. Each record has a 32-bit id, title, application
 * name, optional JPEG thumbnail and primary flag. The last test reaches the same listing and the
 * mark and unmark commands through the dispatcher after register_capture_commands.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/capture_fakes.h"
#include "core/bridge/dispatcher.h"
#include "core/capture/capture_commands.h"
#include "core/capture/capture_sources.h"

using zelvo::core::capture::CaptureSource;
using zelvo::core::capture::is_blank;
using zelvo::core::capture::list_capture_sources;
using zelvo::ports::WindowSize;
using zelvo::test::FakeMonitors;
using zelvo::test::FakeWindow;
using zelvo::test::FakeWindows;
using zelvo::test::solid_picture;

namespace {

// Builds a window that passes every filter with FakeWindow's defaults plus a title and a 160 × 90
// picture.
FakeWindow editor(zelvo::ports::WindowHandle handle, std::string title = "Документ — Редактор") {
    FakeWindow w;
    w.handle = handle;
    w.title = std::move(title);
    w.picture = solid_picture(160, 90);
    return w;
}

std::vector<std::string> titles_of(const std::vector<CaptureSource>& sources) {
    std::vector<std::string> titles;
    for (const auto& s : sources) titles.push_back(s.title);
    return titles;
}

}  // namespace

TEST(CaptureSources, NamesScreensByCountAndMarksTheOnePrimary) {
    FakeWindows windows;
    FakeMonitors one;
    one.monitors = {{{77, true}, solid_picture(1920, 1080)}};
    auto listed = list_capture_sources(one, windows);
    ASSERT_EQ(listed.size(), 1u);
    // A lone screen gets the whole-screen title instead of a number, and the monitor's own id
    // becomes the source id.
    EXPECT_EQ(listed[0].title, "Весь экран");
    EXPECT_EQ(listed[0].id, 77u);
    EXPECT_EQ(listed[0].kind, CaptureSource::Kind::screen);
    EXPECT_TRUE(listed[0].is_primary);
    EXPECT_EQ(listed[0].app_name, "");
    ASSERT_TRUE(listed[0].thumbnail);
    EXPECT_TRUE(listed[0].thumbnail->starts_with("data:image/jpeg;base64,"));

    // The system's order is kept; the primary one may come second.
    FakeMonitors two;
    // With two or more screens, each is numbered from 1 by position, whichever one is primary.
    two.monitors = {{{5, false}, solid_picture(1280, 1024)}, {{9, true}, std::nullopt}};
    listed = list_capture_sources(two, windows);
    EXPECT_EQ(titles_of(listed), (std::vector<std::string>{"Экран 1", "Экран 2"}));
    EXPECT_EQ(listed[0].id, 5u);
    EXPECT_FALSE(listed[0].is_primary);
    EXPECT_TRUE(listed[1].is_primary);
    EXPECT_TRUE(listed[0].thumbnail);
    EXPECT_FALSE(listed[1].thumbnail) << "a failed capture leaves the screen without a picture";

    // A primary flag that cannot be read counts as false.
    FakeMonitors unknown;
    unknown.monitors = {
        {{1, std::nullopt}, std::nullopt}, {{2, std::nullopt}, std::nullopt}, {{3, true}, {}}};
    listed = list_capture_sources(unknown, windows);
    EXPECT_EQ(titles_of(listed), (std::vector<std::string>{"Экран 1", "Экран 2", "Экран 3"}));
    EXPECT_FALSE(listed[0].is_primary);
    EXPECT_FALSE(listed[1].is_primary);
    EXPECT_FALSE(listed[2].thumbnail) << "an empty picture has no thumbnail";
}

TEST(CaptureSources, LeavesOutWindowsThatFailAFilter) {
    struct Case {
        const char* what;
        void (*change)(FakeWindow&);
        bool listed;
    };
    // Each case changes one field of the default window. An unreadable minimized state, title or
    // size drops the window. An unreadable pid becomes 0, which differs from own pid 1000, so the
    // window stays. Sizes pass from 80 × 60 upward. An unknown application or a failed capture
    // only empties that field.
    const std::vector<Case> cases{
        {"an ordinary window", [](FakeWindow&) {}, true},
        {"minimized", [](FakeWindow& w) { w.minimized = true; }, false},
        {"minimized state unreadable", [](FakeWindow& w) { w.minimized = std::nullopt; }, false},
        {"empty title", [](FakeWindow& w) { w.title = ""; }, false},
        {"title unreadable", [](FakeWindow& w) { w.title = std::nullopt; }, false},
        {"title of spaces", [](FakeWindow& w) { w.title = "   "; }, false},
        {"title of Unicode white space", [](FakeWindow& w) { w.title = "\t\u00A0\u2003\u3000\n"; }, false},
        {"zero-width space is not white space", [](FakeWindow& w) { w.title = "\u200B"; }, true},
        {"the host's own window", [](FakeWindow& w) { w.pid = 1000; }, false},
        {"owner unreadable counts as 0", [](FakeWindow& w) { w.pid = std::nullopt; }, true},
        {"79 px wide",
         [](FakeWindow& w) {
             w.size = WindowSize{79, 600};
         },
         false},
        {"59 px high",
         [](FakeWindow& w) {
             w.size = WindowSize{800, 59};
         },
         false},
        {"exactly 80 × 60",
         [](FakeWindow& w) {
             w.size = WindowSize{80, 60};
         },
         true},
        {"size unreadable", [](FakeWindow& w) { w.size = std::nullopt; }, false},
        {"handle 0", [](FakeWindow& w) { w.handle = 0; }, false},
        {"application unknown", [](FakeWindow& w) { w.app_name = std::nullopt; }, true},
        {"capture fails", [](FakeWindow& w) { w.picture = std::nullopt; }, true},
    };
    // Fresh fakes for each case, with no monitors, so at most the one window can appear.
    for (const auto& c : cases) {
        FakeMonitors monitors;
        FakeWindows windows;
        FakeWindow w = editor(0x2a00007);
        c.change(w);
        windows.windows = {w};
        const auto listed = list_capture_sources(monitors, windows);
        ASSERT_EQ(listed.size(), c.listed ? 1u : 0u) << c.what;
        if (!c.listed) continue;
        EXPECT_EQ(listed[0].kind, CaptureSource::Kind::window) << c.what;
        EXPECT_EQ(listed[0].title, *w.title) << c.what;
        EXPECT_EQ(listed[0].app_name, w.app_name.value_or("")) << c.what;
        EXPECT_EQ(listed[0].thumbnail.has_value(), w.picture.has_value()) << c.what;
        EXPECT_FALSE(listed[0].is_primary) << c.what;
    }
}

TEST(CaptureSources, KeepsWindowOrderAndTitlesAsReadAndTakesHandlesAs32Bits) {
    FakeMonitors monitors;
    FakeWindows windows;
    // The first handle needs more than 32 bits and is listed with id 1, its low 32 bits. Spaces
    // around a title are kept, and the invalid byte 0xFF is replaced rather than dropping the
    // window.
    windows.windows = {editor(0x500000001, "  отступы остаются  "), editor(3, "Terminal"),
                       editor(4, "bad \xFF byte")};
    const auto listed = list_capture_sources(monitors, windows);
    EXPECT_EQ(titles_of(listed),
              (std::vector<std::string>{"  отступы остаются  ", "Terminal", "bad \xEF\xBF\xBD byte"}));
    EXPECT_EQ(listed[0].id, 1u);
    EXPECT_EQ(listed[1].id, 3u);
}

TEST(CaptureSources, StopsAt44EntriesAndSurvivesRefusedListings) {
    FakeMonitors monitors;
    monitors.monitors = {{{1, true}, std::nullopt}, {{2, false}, std::nullopt}};
    FakeWindows windows;
    // Two screens and 60 windows without pictures. With window 4 minimized, the 44 entries are the
    // 2 screens plus windows 1–3 and 5–43, and only those 42 windows get captured.
    for (std::uint64_t h = 1; h <= 60; ++h) {
        auto w = editor(h, "Окно " + std::to_string(h));
        w.picture = std::nullopt;
        windows.windows.push_back(w);
    }
    windows.windows[3].minimized = true;  // skipped ones do not count
    auto listed = list_capture_sources(monitors, windows);
    ASSERT_EQ(listed.size(), 44u);
    EXPECT_EQ(listed[0].title, "Экран 1");
    EXPECT_EQ(listed[2].title, "Окно 1");
    EXPECT_EQ(listed[43].title, "Окно 43");
    EXPECT_EQ(windows.captures, 42) << "nothing is captured after the limit";

    // Exactly 44 candidates: all listed.
    windows.windows.resize(43);
    // 43 windows minus the minimized one leave 42 candidates, which with the 2 screens is exactly
    // the limit.
    EXPECT_EQ(list_capture_sources(monitors, windows).size(), 44u);

    // A refused part leaves the other one.
    monitors.refuse = true;
    listed = list_capture_sources(monitors, windows);
    // With monitors refused, only the 42 candidate windows are listed.
    EXPECT_EQ(listed.size(), 42u);
    EXPECT_EQ(listed[0].title, "Окно 1");
    monitors.refuse = false;
    windows.refuse = true;
    EXPECT_EQ(titles_of(list_capture_sources(monitors, windows)),
              (std::vector<std::string>{"Экран 1", "Экран 2"}));
}

TEST(CaptureSources, BlankMeansOnlyUnicodeWhiteSpace) {
    EXPECT_TRUE(is_blank(""));
    // Every character here is Unicode white space, including next line, no-break space, the line
    // and paragraph separators and the ideographic space.
    EXPECT_TRUE(is_blank(" \t\r\n\v\f\u0085\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000"));
    EXPECT_FALSE(is_blank(" a "));
    // An invalid byte is not white space, so a title made of one is not blank.
    EXPECT_FALSE(is_blank("\xFF"));
    // Zero-width space and the byte-order mark are format characters, not white space.
    EXPECT_FALSE(is_blank("\u200B\uFEFF"));
}

TEST(CaptureCommands, AnswerRecordsAndReadWindowIdsStrictly) {
    FakeMonitors monitors;
    monitors.monitors = {{{7, true}, std::nullopt}};
    FakeWindows windows;
    windows.windows = {editor(12, "Заметки")};
    windows.windows[0].picture = std::nullopt;
    // Reports every window id as absent, so mark and unmark have no window to act on.
    struct NoTitles : zelvo::ports::WindowTitles {
        bool exists(std::uint32_t) override { return false; }
        std::u16string title(std::uint32_t) override { return {}; }
        bool set_title(std::uint32_t, std::u16string_view, std::chrono::milliseconds) override {
            return false;
        }
    } titles;
    zelvo::core::capture::CapturePlatform platform{monitors, windows, titles, {}};
    zelvo::core::bridge::CommandDispatcher commands;
    zelvo::core::capture::register_capture_commands(commands, platform);

    auto list = commands.dispatch("list_capture_sources", nlohmann::ordered_json::object());
    ASSERT_TRUE(list.ok());
    // Compared as text: the page sees the members in this order.
    EXPECT_EQ(list.value().dump(), nlohmann::ordered_json::parse(R"([
        {"id": 7, "kind": "screen", "title": "Весь экран", "app_name": "", "thumbnail": null, "is_primary": true},
        {"id": 12, "kind": "window", "title": "Заметки", "app_name": "Editor", "thumbnail": null, "is_primary": false}
    ])")
                                       .dump());

    // A window that no longer exists is a false answer, not an error.
    for (const char* command : {"mark_capture_window", "unmark_capture_window"}) {
        // 4294967295 is the largest id the argument check accepts, so the request reaches the
        // command, which answers false.
        auto answer = commands.dispatch(command, {{"id", 4294967295u}});
        ASSERT_TRUE(answer.ok()) << command;
        EXPECT_EQ(answer.value(), false) << command;
        // Each malformed id is refused with an error whose text names the command dispatched.
        for (const char* bad :
             {R"({})", R"({"id": -1})", R"({"id": 4294967296})", R"({"id": 1.5})", R"({"id": "7"})"}) {
            auto refused = commands.dispatch(command, nlohmann::ordered_json::parse(bad));
            ASSERT_FALSE(refused.ok()) << command << " " << bad;
            EXPECT_NE(refused.error().find(command), std::string::npos) << refused.error();
        }
    }
}
