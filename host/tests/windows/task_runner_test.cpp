// The Win32 task runner: one background lane in order, and tasks back on the thread that
// made the runner, through its messages.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/windows/win_task_runner.h"

namespace zelvo::windows_host {
namespace {

using namespace std::chrono_literals;

/// Runs the calling thread's messages until `done` or `rounds` × 10 ms have passed.
template <typename Done>
bool pump_until(Done done, int rounds = 500) {
    for (int i = 0; i < rounds && !done(); ++i) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

TEST(WinTaskRunner, BackgroundTasksRunOneAtATimeInOrderOffTheMainThread) {
    WinTaskRunner runner;
    const auto main_thread = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 20; ++i) {
        runner.run_in_background([&, i] {
            if (running.fetch_add(1) != 0) overlapped = true;
            EXPECT_NE(std::this_thread::get_id(), main_thread);
            std::this_thread::sleep_for(1ms);
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            running.fetch_sub(1);
        });
    }
    runner.wait();
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i) expected.push_back(i);
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(overlapped);
}

TEST(WinTaskRunner, PostedTasksRunOnTheMainThreadInOrderWhenItsMessagesRun) {
    WinTaskRunner runner;
    const auto main_thread = std::this_thread::get_id();
    std::vector<int> order;  // touched on the main thread only
    std::atomic<bool> posted{false};
    runner.run_in_background([&] {
        for (int i = 0; i < 5; ++i)
            runner.post_to_main([&, i] {
                EXPECT_EQ(std::this_thread::get_id(), main_thread);
                order.push_back(i);
                // A task may post another; it runs after those already queued.
                if (i == 0) runner.post_to_main([&] { order.push_back(99); });
            });
        posted = true;
    });
    runner.wait();
    ASSERT_TRUE(posted);
    EXPECT_TRUE(order.empty());  // nothing runs until the main thread takes its messages
    ASSERT_TRUE(pump_until([&] { return order.size() == 6; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 99}));
}

TEST(WinTaskRunner, TheEndWaitsForBackgroundWorkAndDropsWhatTheMainThreadDidNotRun) {
    std::atomic<int> finished{0};
    bool main_ran = false;
    {
        WinTaskRunner runner;
        for (int i = 0; i < 3; ++i)
            runner.run_in_background([&] {
                std::this_thread::sleep_for(20ms);
                ++finished;
                runner.post_to_main([&] { main_ran = true; });
            });
    }
    EXPECT_EQ(finished, 3);
    // The runner's window is gone with it: later messages find nothing to run.
    pump_until([] { return false; }, 20);
    EXPECT_FALSE(main_ran);
}

}  // namespace
}  // namespace zelvo::windows_host
