// The worker pool: background work yields the cores, waits in a bounded queue, and is
// taken over by the reserve thread when it has waited too long.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "work/worker_pool.h"

namespace zelvo::work {
namespace {

using namespace std::chrono_literals;

/// How the thread that ran a task was scheduled.
struct Seen {
    int policy = -1;
    int nice = -100;
};

Seen here() { return {::sched_getscheduler(0), ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()))}; }

/// Posts a task that reports how its thread is scheduled.
std::future<Seen> probe(WorkerPool& pool) {
    auto done = std::make_shared<std::promise<Seen>>();
    auto seen = done->get_future();
    EXPECT_TRUE(pool.post([done] { done->set_value(here()); }));
    return seen;
}

/// Occupies one worker until `release` is kept; the returned future says it started.
std::future<void> occupy(WorkerPool& pool, std::shared_future<void> release) {
    auto started = std::make_shared<std::promise<void>>();
    auto begun = started->get_future();
    EXPECT_TRUE(pool.post([started, release] {
        started->set_value();
        release.wait();
    }));
    return begun;
}

TEST(WorkerPool, SchedulingOfItsThreads) {
    {
        WorkerPool plain(1, 4);
        auto seen = probe(plain).get();
        EXPECT_EQ(seen.policy, SCHED_OTHER);
        EXPECT_EQ(seen.nice, ::getpriority(PRIO_PROCESS, 0));
    }
    {
        // The reserve would only take a task after a minute: this one is the workers'.
        WorkerPool background(1, 4, 10, 60s);
        auto seen = probe(background).get();
        EXPECT_EQ(seen.policy, SCHED_IDLE);
        EXPECT_GE(seen.nice, 10);  // lowered (a test run already below 10 stays there)
    }
}

TEST(WorkerPool, RefusesWorkBeyondItsQueue) {
    std::promise<void> release;
    std::atomic<int> ran = 0;
    {
        WorkerPool pool(1, 2);
        occupy(pool, release.get_future().share()).wait();
        EXPECT_TRUE(pool.post([&] { ++ran; }));
        EXPECT_TRUE(pool.post([&] { ++ran; }));
        EXPECT_FALSE(pool.post([&] { ++ran; }));  // refused, and never run
        release.set_value();
        auto last = std::make_shared<std::promise<void>>();
        auto drained = last->get_future();
        // Room again once the queue moves on.
        while (!pool.post([last] { last->set_value(); })) std::this_thread::yield();
        drained.wait();
    }
    EXPECT_EQ(ran, 2);
}

TEST(WorkerPool, ReserveTakesOnlyWhatWaitedTooLong) {
    {
        // Its worker is busy: the waiting task goes to the reserve, in the normal class.
        std::promise<void> release;
        WorkerPool pool(1, 4, 10, 50ms);
        occupy(pool, release.get_future().share()).wait();
        auto seen = probe(pool);
        ASSERT_EQ(seen.wait_for(30s), std::future_status::ready);
        EXPECT_EQ(seen.get().policy, SCHED_OTHER);
        release.set_value();
    }
    {
        // Before its time the reserve leaves a task alone, however busy the worker is.
        std::promise<void> release;
        WorkerPool pool(1, 4, 10, 60s);
        occupy(pool, release.get_future().share()).wait();
        auto seen = probe(pool);
        EXPECT_EQ(seen.wait_for(300ms), std::future_status::timeout);
        release.set_value();
        EXPECT_EQ(seen.get().policy, SCHED_IDLE);
    }
}

}  // namespace
}  // namespace zelvo::work
