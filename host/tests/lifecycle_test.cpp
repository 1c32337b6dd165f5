/*
 * Tests the main-window lifecycle and the tray controller against a fake shell and a fake event
 * emitter that both write into one journal, so each test compares the ordered list of side
 * effects. The lifecycle and the tray are built over the same shell and emitter, and the tray also
 * holds the lifecycle, so a tray quit changes how the lifecycle answers a later close request. The
 * tests cover the menu rows, each menu id, each pointer event, a missing main window and both
 * outcomes of a close request.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lifecycle/main_window.h"
#include "core/lifecycle/tray_menu.h"
#include "fakes.h"

using namespace zelvo::core;
using zelvo::test::Journal;

namespace {

// Members are built in declaration order, so the shell and emitter exist before the lifecycle and
// the tray take references to them; reordering the fields would hand over unbuilt objects.
struct Host {
    Journal journal;
    zelvo::test::FakeShell shell{journal};
    zelvo::test::FakeEvents events{journal};
    MainWindowLifecycle lifecycle{shell, events};
    TrayController tray{shell, events, lifecycle};
};

// The three shell steps of showing the main window, in this order; a show pick, a left click and
// every status pick end with them.
const Journal kShown{"show", "unminimize", "focus"};

}  // namespace

TEST(TrayMenu, HasTheEightRowsInOrder) {
    std::vector<std::pair<std::string, std::string>> rows;
    // Separators come back as rows with an empty id and an empty label, which is why the expected
    // list holds two pairs of empty strings.
    for (const auto& item : tray_menu()) rows.emplace_back(item.id, item.label);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"show", "Показать Зельво"},
        {"", ""},
        {"status_online", "Статус: онлайн"},
        {"status_idle", "Статус: отошел"},
        {"status_dnd", "Статус: не беспокоить"},
        {"status_offline", "Статус: невидимый"},
        {"", ""},
        {"quit", "Выход"},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(kTrayId, "zelvo-main");
    EXPECT_EQ(kTrayTooltip, "Зельво");
}

TEST(TrayMenu, EachPickDoesItsOneThing) {
    struct Case {
        const char* id;
        Journal expected;
    };
    // Builds the journal a status pick should leave: the JSON-quoted status emitted to the page,
    // then the show steps; for "dnd" that is the emit line with "dnd" in quotes, then show,
    // unminimize and focus.
    const auto status = [](const char* value) {
        Journal j{std::string("emit zelvo://presence-status \"") + value + "\""};
        j.insert(j.end(), kShown.begin(), kShown.end());
        return j;
    };
    // Ids are matched exactly: an unknown status, an empty id and "Show" with a capital letter all
    // leave the journal empty.
    for (const Case& c : {
             Case{"show", kShown},
             Case{"status_online", status("online")},
             Case{"status_idle", status("idle")},
             Case{"status_dnd", status("dnd")},
             Case{"status_offline", status("offline")},
             Case{"quit", {"request_exit 0"}},
             Case{"status_busy", {}},
             Case{"", {}},
             Case{"Show", {}},
         }) {
        // A fresh Host per case, so neither the journal nor the quitting flag carries over from
        // the case before.
        Host host;
        host.tray.on_menu(c.id);
        EXPECT_EQ(host.journal, c.expected) << c.id;
        // Quit is the only pick that sets the quitting flag.
        EXPECT_EQ(host.lifecycle.quitting(), std::string(c.id) == "quit") << c.id;
    }
}

TEST(TrayMenu, AStatusPickShowsTheWindowEvenWhenThePageCannotBeTold) {
    Host host;
    // Both the emit and the window steps are made to fail; all four steps must still be recorded,
    // so no failure cuts the sequence short.
    host.events.fail = true;
    host.shell.window.fail = true;
    host.tray.on_menu("status_dnd");
    Journal expected{"emit zelvo://presence-status \"dnd\""};
    expected.insert(expected.end(), kShown.begin(), kShown.end());
    EXPECT_EQ(host.journal, expected) << "every step runs although each one fails";
}

TEST(TrayMenu, QuitEndsTheProcessItselfWhenTheEventLoopCannotBeAsked) {
    Host host;
    // When the exit request cannot reach the event loop, the tray follows it with an immediate
    // exit with code 0; the fake shell stands for that exit by throwing ProcessEnded, which the
    // test catches.
    host.shell.exit_deliverable = false;
    try {
        host.tray.on_menu("quit");
        FAIL() << "the process should have ended";
    } catch (const zelvo::test::ProcessEnded& ended) {
        EXPECT_EQ(ended.code, 0);
    }
    EXPECT_EQ(host.journal, (Journal{"request_exit 0", "exit_now 0"}));
}

TEST(TrayPointer, OnlyALeftClickReleaseShowsTheWindow) {
    struct Case {
        TrayPointerEvent event;
        bool shows;
    };
    for (const Case& c : {
             // Only a left-button click that has been released shows the window; a press, other
             // buttons, a double click and hover movement leave the journal empty.
             Case{{PointerKind::Click, PointerButton::Left, ButtonState::Up}, true},
             Case{{PointerKind::Click, PointerButton::Left, ButtonState::Down}, false},
             Case{{PointerKind::Click, PointerButton::Right, ButtonState::Up}, false},
             Case{{PointerKind::Click, PointerButton::Middle, ButtonState::Up}, false},
             Case{{PointerKind::DoubleClick, PointerButton::Left, ButtonState::Up}, false},
             Case{{PointerKind::Enter}, false},
             Case{{PointerKind::Move}, false},
             Case{{PointerKind::Leave}, false},
         }) {
        Host host;
        host.tray.on_pointer(c.event);
        EXPECT_EQ(host.journal, c.shows ? kShown : Journal{});
    }
}

TEST(ShowMainWindow, DoesNothingWithoutAMainWindow) {
    Host host;
    // Without a main window, neither the show pick nor a left click touches the shell at all.
    host.shell.has_window = false;
    host.tray.on_menu("show");
    host.tray.on_pointer({PointerKind::Click, PointerButton::Left, ButtonState::Up});
    EXPECT_TRUE(host.journal.empty());
}

TEST(CloseRequest, TellsThePageThenHidesAndKeepsTheWindow) {
    // The page is told with a null payload and the window is hidden, whether or not the emit
    // fails; the close is ignored so the window object lives on.
    for (bool emit_fails : {false, true}) {
        Host host;
        host.events.fail = emit_fails;
        EXPECT_EQ(host.lifecycle.on_close_request(), CloseDecision::Ignore);
        EXPECT_EQ(host.journal, (Journal{"emit zelvo://window-closing null", "hide"})) << emit_fails;
    }
}

TEST(CloseRequest, GoesThroughDuringAQuitWithoutTellingThePage) {
    Host host;
    // Clearing drops the quit pick's own entries, so the empty journal shows that the close during
    // a quit neither emits nor hides.
    host.tray.on_menu("quit");
    host.journal.clear();
    EXPECT_EQ(host.lifecycle.on_close_request(), CloseDecision::Accept);
    EXPECT_TRUE(host.journal.empty());
}
