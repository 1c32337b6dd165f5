// Marking through the core's commands with the real title access: WM_SETTEXT sent to
// windows of another process, one of them hung.

#include <gtest/gtest.h>

#include <thread>

#include "core/capture/window_marking.h"
#include "helper_process.h"
#include "platform/windows/win_titles.h"
#include "platform/windows/win_windows.h"

namespace zelvo::windows_host {
namespace {

using namespace std::chrono_literals;
using core::capture::kTitleWriteTimeout;

std::wstring title_of(HWND window) { return read_whole_title(window); }

/// Collects the restore instead of starting it, so the test runs it when it wants.
struct HeldRestore {
    // Each delay the restore asked to wait, recorded instead of slept.
    std::vector<std::chrono::milliseconds> waits;
    // Restore jobs handed over for starting, kept here unrun.
    std::vector<std::function<void()>> tasks;
    // The scheduler opens its own title access, records waits without sleeping and queues its
    // task, so the test decides when the restore runs and pays no delay.
    core::capture::RestoreScheduler scheduler() {
        return {&WinWindowTitles::open, [this](std::chrono::milliseconds d) { waits.push_back(d); },
                [this](std::function<void()> task) { tasks.push_back(std::move(task)); }};
    }
};

TEST(WinMarking, MarkUnmarkAndTimedRestoreRoundTrip) {
    test::TestWindows helper;
    HWND window = helper.window("titled");
    const auto id = id_from_window(window);
    WinWindowTitles titles;
    HeldRestore restore;

    ASSERT_TRUE(core::capture::mark_capture_window(titles, restore.scheduler(), id));
    EXPECT_EQ(title_of(window), L"Окно для захвата zlvo7f-share");
    // Marking an already marked window succeeds, leaves the title as it is and schedules nothing
    // new.
    ASSERT_TRUE(core::capture::mark_capture_window(titles, restore.scheduler(), id)) << "already marked";
    EXPECT_EQ(title_of(window), L"Окно для захвата zlvo7f-share");
    ASSERT_EQ(restore.tasks.size(), 1u) << "only the first mark schedules a restore";

    // The restore runs on a thread of its own with its own title access.
    std::thread(restore.tasks[0]).join();
    // The restore asked for exactly one wait, of 10 000 ms, before putting the title back.
    EXPECT_EQ(restore.waits, std::vector<std::chrono::milliseconds>{10'000ms});
    EXPECT_EQ(title_of(window), L"Окно для захвата");

    ASSERT_TRUE(core::capture::mark_capture_window(titles, restore.scheduler(), id));
    EXPECT_TRUE(core::capture::unmark_capture_window(titles, id));
    EXPECT_EQ(title_of(window), L"Окно для захвата");
    // Unmarking a window without a mark still reports success.
    EXPECT_TRUE(core::capture::unmark_capture_window(titles, id)) << "nothing to remove";
}

TEST(WinMarking, HungWindowAnswersFalseAfterTheTimeout) {
    test::TestWindows helper;
    const auto id = id_from_window(helper.window("hung"));
    WinWindowTitles titles;
    EXPECT_TRUE(titles.exists(id));
    EXPECT_EQ(titles.title(id), u"Зависшее окно") << "reading a hung window's title does not wait for it";

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(titles.set_title(id, u"new", kTitleWriteTimeout));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound shows the write waited for the window instead of failing at once; the upper
    // bound shows it gave up.
    EXPECT_GE(waited, 450ms);
    EXPECT_LT(waited, 3s);

    HeldRestore restore;
    // When the mark cannot be written, no restore is scheduled.
    EXPECT_FALSE(core::capture::mark_capture_window(titles, restore.scheduler(), id));
    EXPECT_TRUE(restore.tasks.empty());
}

TEST(WinMarking, ClosedWindowAnswersFalse) {
    test::TestWindows helper;
    const auto id = id_from_window(helper.window("destroyed"));
    WinWindowTitles titles;
    HeldRestore restore;
    EXPECT_FALSE(titles.exists(id));
    EXPECT_FALSE(core::capture::mark_capture_window(titles, restore.scheduler(), id));
    EXPECT_FALSE(core::capture::unmark_capture_window(titles, id));
    EXPECT_FALSE(titles.set_title(id, u"x", kTitleWriteTimeout));
    // A zero id names no window.
    EXPECT_FALSE(titles.exists(0));
}

TEST(WinMarking, LongTitlesComeBackWhole) {
    test::TestWindows helper;
    HWND window = helper.window("titled");
    const auto id = id_from_window(window);
    WinWindowTitles titles;
    HeldRestore restore;
    for (std::size_t units : {std::size_t{1023}, std::size_t{1500}}) {
        // Cyrillic text ending in a surrogate pair, exactly `units` UTF-16 units long.
        std::u16string original(units - 2, u'Ж');
        original += u"\U0001F3AE";
        ASSERT_TRUE(titles.set_title(id, original, kTitleWriteTimeout));
        ASSERT_EQ(titles.title(id), original);

        ASSERT_TRUE(core::capture::mark_capture_window(titles, restore.scheduler(), id)) << units;
        // The marker is appended after the whole long title, with no part of it cut off.
        EXPECT_EQ(titles.title(id), original + u" zlvo7f-share") << units;
        ASSERT_TRUE(core::capture::unmark_capture_window(titles, id)) << units;
        EXPECT_EQ(titles.title(id), original) << units;
    }
}

TEST(WinMarking, WindowIdsRoundTripThroughThirtyTwoBits) {
    test::TestWindows helper;
    for (const char* name : {"titled", "hung", "tool_titled"}) {
        HWND window = helper.window(name);
        // Converting a handle to an id and back must give the same handle for each named helper
        // window, the hung one included.
        EXPECT_EQ(window_from_id(id_from_window(window)), window) << name;
    }
}

}  // namespace
}  // namespace zelvo::windows_host
