// Password hashing in child processes: the same hashes as on a thread, children held
// still and let go, a child that dies replaced; and the hold that deliveries keep on them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "auth/crypto.h"
#include "auth/hashing.h"
#include "realtime/hub.h"
#include "work/busy_hold.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using auth::Hashing;
using auth::PasswordCost;
using BusyHoldClock = work::BusyHold::Clock;

/// A process's state letter from /proc ('T' stopped, 'S' sleeping, …).
char state_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    auto close = line.rfind(") ");
    return close == std::string::npos ? '?' : line[close + 2];
}

/// Waits (a few seconds at most) until every child of `hashing` is in or out of `state`.
bool all_become(const Hashing& hashing, char state, bool in = true) {
    for (int i = 0; i < 500; ++i) {
        auto pids = hashing.processes();
        if (std::all_of(pids.begin(), pids.end(), [&](pid_t p) { return (state_of(p) == state) == in; }))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class HashingTest : public ::testing::Test {
protected:
    HashingTest() { auth::init_crypto(); }
};

TEST_F(HashingTest, ChildrenHashAndCheckAsThisThreadWould) {
    for (std::size_t processes : {0u, 2u}) {
        SCOPED_TRACE(processes);
        Hashing hashing(processes);
        EXPECT_EQ(hashing.processes().size(), processes);
        auto hash = hashing.hash("корова 123", PasswordCost::minimal);
        EXPECT_TRUE(auth::verify_password(hash, "корова 123"));
        EXPECT_TRUE(hashing.verify(hash, "корова 123"));
        EXPECT_FALSE(hashing.verify(hash, "корова 124"));
        EXPECT_TRUE(hashing.verify(auth::hash_password("x", PasswordCost::minimal), "x"));
        EXPECT_FALSE(hashing.verify("not a hash", "x"));
        // More callers than children: they take turns.
        std::vector<std::future<bool>> checks;
        for (int i = 0; i < 5; ++i)
            checks.push_back(std::async(std::launch::async, [&hashing, i] {
                auto own = "pass " + std::to_string(i);
                return hashing.verify(hashing.hash(own, PasswordCost::minimal), own);
            }));
        for (auto& c : checks) EXPECT_TRUE(c.get());
    }
}

TEST_F(HashingTest, HeldChildrenStopUntilReleased) {
    Hashing hashing(2);
    hashing.hold();
    EXPECT_TRUE(all_become(hashing, 'T'));
    auto hash = std::async(std::launch::async, [&] { return hashing.hash("p", PasswordCost::minimal); });
    EXPECT_EQ(hash.wait_for(300ms), std::future_status::timeout);
    hashing.release();
    EXPECT_TRUE(auth::verify_password(hash.get(), "p"));
    EXPECT_TRUE(all_become(hashing, 'T', false));
}

TEST_F(HashingTest, ADeadChildIsReplaced) {
    Hashing hashing(1);
    auto first = hashing.processes();
    ASSERT_EQ(first.size(), 1u);
    ::kill(first[0], SIGKILL);
    EXPECT_TRUE(hashing.verify(hashing.hash("p", PasswordCost::minimal), "p"));
    auto now = hashing.processes();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], first[0]);
    // One that appears while the others are held is held too.
    hashing.hold();
    ::kill(now[0], SIGKILL);
    auto hash = std::async(std::launch::async, [&] { return hashing.hash("q", PasswordCost::minimal); });
    EXPECT_EQ(hash.wait_for(300ms), std::future_status::timeout);
    hashing.release();
    EXPECT_TRUE(auth::verify_password(hash.get(), "q"));
}

TEST_F(HashingTest, EndsItsChildren) {
    std::vector<pid_t> pids;
    {
        Hashing hashing(2);
        pids = hashing.processes();
        hashing.hold();  // stopped ones too
    }
    for (pid_t p : pids) EXPECT_EQ(::kill(p, 0), -1) << p;
}

/// A BusyHold on a clock the test moves, recording what it asked for.
struct Held {
    BusyHoldClock::time_point now{};
    std::vector<std::string> calls;
    std::shared_ptr<work::BusyHold> hold = std::make_shared<work::BusyHold>(
        [this] { calls.push_back("hold@" + at()); }, [this] { calls.push_back("release@" + at()); }, 50ms,
        25ms, [this] { return now; });
    std::string at() const { return std::to_string((now - BusyHoldClock::time_point{}) / 1ms); }
};

TEST(BusyHold, HoldsFromTheFirstInToTheLastOut) {
    Held h;
    auto a = h.hold->busy();
    h.now += 5ms;
    auto b = h.hold->busy();
    auto a2 = a;
    a.reset();
    a2.reset();
    h.now += 5ms;
    b.reset();
    h.now += 5ms;
    h.hold->busy().reset();
    EXPECT_EQ(h.calls, (std::vector<std::string>{"hold@0", "release@10", "hold@15", "release@15"}));
}

TEST(BusyHold, AStreamOfWorkLetsTheBackgroundRunBetweenHolds) {
    Held h;
    // Overlapping work every 10 ms for 200 ms: never out of work.
    std::shared_ptr<void> last = h.hold->busy();
    for (int i = 0; i < 20; ++i) {
        h.now += 10ms;
        auto next = h.hold->busy();
        last = next;
    }
    last.reset();
    EXPECT_EQ(h.calls, (std::vector<std::string>{"hold@0", "release@50", "hold@80", "release@130", "hold@160",
                                                 "release@200"}));
}

TEST(HubWatch, KeptUntilEveryLoopWroteItsFrames) {
    /// A loop that runs its tasks when told.
    struct Manual : realtime::Loop {
        void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
        bool run_one() {
            if (tasks.empty()) return false;
            auto task = std::move(tasks.front());
            tasks.erase(tasks.begin());
            task();
            return true;
        }
        std::vector<std::function<void()>> tasks;
    };
    /// A connection that, as the real ones do, writes in a task of its own.
    struct Writer : realtime::Connection {
        explicit Writer(Manual& loop) : own(loop) {}
        void send(realtime::Frame frame) override {
            own.post([this, frame] { written.push_back(frame); });
        }
        realtime::Loop* loop() override { return &own; }
        Manual& own;
        std::vector<realtime::Frame> written;
    };
    Manual one, two;
    auto a = std::make_shared<Writer>(one);
    auto b = std::make_shared<Writer>(two);
    realtime::Hub hub;
    hub.join(1, a);
    hub.join(2, b);
    std::weak_ptr<void> kept;
    hub.watch_deliveries([&] {
        auto token = std::make_shared<int>(0);
        kept = token;
        return token;
    });
    hub.deliver({1, 2}, realtime::make_event("typing.start", "{}"));
    while (one.run_one()) EXPECT_FALSE(kept.expired());
    EXPECT_EQ(a->written.size(), 1u);
    EXPECT_FALSE(kept.expired());  // the other loop has not written yet
    two.run_one();                 // queues its frame
    EXPECT_FALSE(kept.expired());
    while (two.run_one()) {
    }
    EXPECT_EQ(b->written.size(), 1u);
    EXPECT_TRUE(kept.expired());
}

}  // namespace
}  // namespace zelvo
