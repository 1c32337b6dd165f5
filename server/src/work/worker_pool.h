#pragma once
// A few threads for work that must not hold up the event loop (password hashing). The
// queue is bounded: when it is full, new work is refused at once instead of piling up.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zelvo::work {

class WorkerPool {
public:
    using Clock = std::chrono::steady_clock;

    /// `threads` workers (at least one) and room for `max_queued` waiting tasks.
    ///
    /// With `nice` above 0 (up to 19) the pool is background work: its workers run in the
    /// idle scheduling class, so they get a core only when no other thread wants it and
    /// give it up the moment one does — a burst of hashing takes the cores' spare time,
    /// not the time the event loops need. So that a machine busy for long does not starve
    /// that work, one more thread, at `nice` in the normal class, takes every task that
    /// has waited longer than `reserve_after`. Where the idle class is refused, the
    /// workers run at `nice` instead.
    WorkerPool(std::size_t threads, std::size_t max_queued, int nice = 0,
               std::chrono::milliseconds reserve_after = std::chrono::seconds(1));
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Queues `task`; false when the queue is full (the task is not run).
    bool post(std::function<void()> task);

    /// Workers for this machine: one core fewer than it has (at least one), so that a
    /// storm of work never holds every core the event loops run on, nor fills the shared
    /// cache with as many password hashes as there are cores.
    static std::size_t machine_size();

private:
    struct Queued {
        std::function<void()> task;
        Clock::time_point since;
    };

    void run();
    void run_reserve();
    /// Takes the front task and runs it with the lock released.
    void run_front(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable aged_;  ///< wakes the reserve thread
    std::deque<Queued> queue_;
    std::size_t max_queued_;
    int nice_;
    std::chrono::milliseconds reserve_after_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace zelvo::work
