/*
 * Tests window marking and title restoring against an in-memory desktop of UTF-16 titles.
 * FakeTitles serves the WindowTitles port from one shared FakeDesktop and records every write and
 * its time-out. ManualRestores builds a RestoreScheduler whose open, sleep and run functions count
 * accesses, write down waits and queue tasks, so a test decides when a restore fires. The tests
 * check the spaced marker suffix, marking twice without a second write, the 500 ms write time-out,
 * the 10,000 ms wait before restoring, and that a restore opens its own access only when it runs.
 * The last test drives system_restore_scheduler's real detached thread with only its sleep
 * replaced.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/capture/window_marking.h"

using namespace std::chrono_literals;
using zelvo::core::capture::mark_capture_window;
using zelvo::core::capture::read_window_title;
using zelvo::core::capture::RestoreScheduler;
using zelvo::core::capture::system_restore_scheduler;
using zelvo::core::capture::unmark_capture_window;

namespace {

/// Windows by id with their UTF-16 titles; every write is recorded. Shared by all the
/// accesses a test opens, as the real windows are.
struct FakeDesktop {
    // Taken by every FakeTitles call, so the detached restore thread in the system-scheduler test
    // and the test thread never touch the titles or the write records at the same time.
    std::mutex lock;
    std::map<std::uint32_t, std::u16string> titles;
    // Each attempted title goes here before any check, so refused writes and writes to missing
    // windows still count.
    std::vector<std::u16string> writes;
    // One entry per set_title call, kept in step with writes.
    std::vector<std::chrono::milliseconds> timeouts;
    bool refuse_writes = false;
    // Counted only by ManualRestores' open function; a FakeTitles a test builds itself does not
    // count.
    int opened = 0;
};

class FakeTitles : public zelvo::ports::WindowTitles {
public:
    explicit FakeTitles(FakeDesktop& desktop) : desktop_(desktop) {}
    bool exists(std::uint32_t id) override {
        std::lock_guard guard(desktop_.lock);
        return desktop_.titles.contains(id);
    }
    // An unknown id reads as an empty title, just like a window whose title is empty.
    std::u16string title(std::uint32_t id) override {
        std::lock_guard guard(desktop_.lock);
        auto it = desktop_.titles.find(id);
        return it == desktop_.titles.end() ? std::u16string() : it->second;
    }
    // Returns false and changes nothing when writes are refused or the id is unknown; the attempt
    // has still been recorded.
    bool set_title(std::uint32_t id, std::u16string_view title, std::chrono::milliseconds timeout) override {
        std::lock_guard guard(desktop_.lock);
        desktop_.writes.emplace_back(title);
        desktop_.timeouts.push_back(timeout);
        auto it = desktop_.titles.find(id);
        if (desktop_.refuse_writes || it == desktop_.titles.end()) return false;
        it->second = title;
        return true;
    }

private:
    // Held by reference, so the desktop must outlive every FakeTitles, including those opened by
    // restores.
    FakeDesktop& desktop_;
};

/// Restores that wait until the test runs them, with the waits written down.
struct ManualRestores {
    explicit ManualRestores(FakeDesktop& d) : desktop(d) {}
    FakeDesktop& desktop;
    // Filled by the scheduler's run function; nothing here runs until run_all.
    std::vector<std::function<void()>> pending;
    // Waits are only recorded, never slept, so the ten-second restore runs at once.
    std::vector<std::chrono::milliseconds> slept;

    // The lambdas capture this, so the ManualRestores must outlive the scheduler and any task
    // still pending.
    RestoreScheduler scheduler() {
        return {
            [this]() -> std::unique_ptr<zelvo::ports::WindowTitles> {
                ++desktop.opened;
                return std::make_unique<FakeTitles>(desktop);
            },
            [this](std::chrono::milliseconds d) { slept.push_back(d); },
            [this](std::function<void()> task) { pending.push_back(std::move(task)); },
        };
    }
    // The queue is moved out and cleared first, so a task that schedules more work adds to a fresh
    // queue instead of the vector being walked.
    void run_all() {
        auto tasks = std::move(pending);
        pending.clear();
        for (auto& task : tasks) task();
    }
};

// Widens each byte to one char16_t, which is correct only for ASCII.
std::u16string u16(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

}  // namespace

TEST(WindowMarking, MarksOnceAndRestoresTheTitleAfterTenSeconds) {
    FakeDesktop desktop;
    desktop.titles[7] = u"Блокнот";
    FakeTitles titles(desktop);
    ManualRestores restores(desktop);
    const auto scheduler = restores.scheduler();

    // Marking appends a space and the marker, with one write under a 500 ms time-out and exactly
    // one queued restore.
    EXPECT_TRUE(mark_capture_window(titles, scheduler, 7));
    EXPECT_EQ(desktop.titles[7], u"Блокнот zlvo7f-share");
    EXPECT_EQ(desktop.timeouts, std::vector<std::chrono::milliseconds>{500ms});
    ASSERT_EQ(restores.pending.size(), 1u);
    EXPECT_EQ(desktop.opened, 0) << "the restore opens its own access when it runs, not before";

    // Marked already: true, no write, no second restore.
    EXPECT_TRUE(mark_capture_window(titles, scheduler, 7));
    // Still a single write, which shows the second mark saw the marker and stopped.
    EXPECT_EQ(desktop.writes.size(), 1u);
    EXPECT_EQ(restores.pending.size(), 1u);

    // The restore records its 10,000 ms wait, opens one access of its own and strips the marker.
    restores.run_all();
    EXPECT_EQ(restores.slept, std::vector<std::chrono::milliseconds>{10'000ms});
    EXPECT_EQ(desktop.opened, 1);
    EXPECT_EQ(desktop.titles[7], u"Блокнот");

    // The interface unmarked first: the restore finds nothing to remove and writes nothing.
    EXPECT_TRUE(mark_capture_window(titles, scheduler, 7));
    EXPECT_TRUE(unmark_capture_window(titles, 7));
    const auto writes = desktop.writes.size();
    restores.run_all();
    // No new write: the restore checks for the marker before writing.
    EXPECT_EQ(desktop.writes.size(), writes);
    EXPECT_EQ(desktop.titles[7], u"Блокнот");

    // The window closed before its restore: nothing happens and nothing fails.
    EXPECT_TRUE(mark_capture_window(titles, scheduler, 7));
    desktop.titles.erase(7);
    restores.run_all();
    EXPECT_FALSE(desktop.titles.contains(7));
}

TEST(WindowMarking, AnswersFalseForGoneWindowsAndRefusedTitles) {
    FakeDesktop desktop;
    desktop.titles[3] = u"Игра";
    FakeTitles titles(desktop);
    ManualRestores restores(desktop);
    const auto scheduler = restores.scheduler();

    // Id 99 never existed: both calls fail before any write is attempted.
    EXPECT_FALSE(mark_capture_window(titles, scheduler, 99));
    EXPECT_FALSE(unmark_capture_window(titles, 99));
    EXPECT_TRUE(desktop.writes.empty());

    desktop.refuse_writes = true;  // a hung window that lets the time-out pass
    EXPECT_FALSE(mark_capture_window(titles, scheduler, 3));
    EXPECT_TRUE(restores.pending.empty()) << "nothing to restore after a failed mark";
    // With writes still refused, unmark fails even though the marker is present to remove.
    desktop.titles[3] = u"Игра zlvo7f-share";
    EXPECT_FALSE(unmark_capture_window(titles, 3));
}

TEST(WindowMarking, UnmarkRemovesSpacedMarkersThenBareOnes) {
    struct Case {
        std::u16string before;
        std::u16string after;
        bool writes;
    };
    // Spaced markers go first, then bare ones. "azlvo7f-share zlvo7f-sharec" loses " zlvo7f-share"
    // to give "azlvo7f-sharec", then the bare marker to give "ac". In "a  zlvo7f-share" only one
    // of the two spaces is taken.
    const std::vector<Case> cases{
        {u"Окно zlvo7f-share", u"Окно", true},
        {u"zlvo7f-share", u"", true},
        {u"a zlvo7f-share b zlvo7f-share", u"a b", true},
        {u"azlvo7f-share zlvo7f-sharec", u"ac", true},
        {u"a  zlvo7f-share", u"a ", true},
        {u"Без метки", u"Без метки", false},
        {u"zlvo7f-shar", u"zlvo7f-shar", false},
        {u"", u"", false},
    };
    for (const auto& c : cases) {
        FakeDesktop desktop;
        desktop.titles[5] = c.before;
        FakeTitles titles(desktop);
        // Unmarking a title with no marker still answers true, but writes nothing.
        EXPECT_TRUE(unmark_capture_window(titles, 5));
        EXPECT_EQ(desktop.titles[5], c.after);
        EXPECT_EQ(desktop.writes.size(), c.writes ? 1u : 0u);
    }
}

TEST(WindowMarking, ReadsTitlesThroughTheBufferRuleWithoutCuttingLongOnes) {
    FakeDesktop desktop;
    FakeTitles titles(desktop);
    ManualRestores restores(desktop);
    const auto scheduler = restores.scheduler();

    // Unpaired surrogates read as U+FFFD; a pair is one character; a zero ends the title.
    desktop.titles[1] = std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00) + u"😀";
    // The result is UTF-8: 0xD800 followed by 'b' and the lone 0xDC00 each become U+FFFD, while
    // the emoji's surrogate pair stays one character.
    EXPECT_EQ(read_window_title(titles, 1), "a\uFFFDb\uFFFD😀");
    desktop.titles[2] = std::u16string(u"до") + u'\0' + u"после";
    EXPECT_EQ(read_window_title(titles, 2), "до");

    // A title longer than the 1,023 units of the buffer is marked and restored whole.
    for (std::size_t length : {1023u, 1024u, 3000u}) {
        std::u16string title;
        for (std::size_t i = 0; i < length; ++i) title += char16_t(u'a' + i % 26);
        desktop.titles[9] = title;
        // 1,023, 1,024 and 3,000 units straddle the buffer size; each title gains the marker and
        // is restored unchanged.
        ASSERT_TRUE(mark_capture_window(titles, scheduler, 9));
        EXPECT_EQ(desktop.titles[9], title + u" zlvo7f-share") << length;
        restores.run_all();
        EXPECT_EQ(desktop.titles[9], title) << length;
    }

    // The marker anywhere, even past the first 1,023 units, counts as marked.
    desktop.titles[9] = std::u16string(2000, u'x') + u16(" zlvo7f-share");
    const auto writes = desktop.writes.size();
    EXPECT_TRUE(mark_capture_window(titles, scheduler, 9));
    // No write, so the marker 2,000 units in was found and the title was taken as already marked.
    EXPECT_EQ(desktop.writes.size(), writes);
}

TEST(WindowMarking, SystemSchedulerRestoresOnADetachedThread) {
    FakeDesktop desktop;
    desktop.titles[4] = u"Плеер";
    FakeTitles titles(desktop);

    // The restore thread's own access tells the test when the thread is done with it.
    struct Signal {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    } signal;
    // The destructor runs when the restore thread drops its access after restoring the title, so
    // the signal means the restore has finished.
    class ClosingTitles : public FakeTitles {
    public:
        ClosingTitles(FakeDesktop& d, Signal& s) : FakeTitles(d), s_(s) {}
        ~ClosingTitles() override {
            std::lock_guard guard(s_.m);
            s_.done = true;
            s_.cv.notify_all();
        }

    private:
        Signal& s_;
    };
    auto scheduler = system_restore_scheduler([&]() -> std::unique_ptr<zelvo::ports::WindowTitles> {
        return std::make_unique<ClosingTitles>(desktop, signal);
    });
    // The real detached thread, with the ten seconds replaced so the test does not wait.
    std::chrono::milliseconds asked{};
    // Only the wait is replaced; the scheduler's own thread still runs the restore.
    scheduler.sleep = [&asked](std::chrono::milliseconds d) { asked = d; };

    ASSERT_TRUE(mark_capture_window(titles, scheduler, 4));
    std::unique_lock guard(signal.m);
    // The five-second bound makes a restore that never finishes fail the test rather than hang it.
    ASSERT_TRUE(signal.cv.wait_for(guard, 5s, [&] { return signal.done; }));
    EXPECT_EQ(titles.title(4), u"Плеер");
    EXPECT_EQ(asked, 10'000ms);
}
