#pragma once
// A few threads for work that must not hold up the event loop (password hashing). The
// queue is bounded: when it is full, new work is refused at once instead of piling up.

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
    /// `threads` workers (at least one) and room for `max_queued` waiting tasks. The
    /// workers run at `nice` (0 to 19): above 0 they yield the cores to the event loops
    /// whenever both want them, so a burst of hashing does not slow deliveries.
    WorkerPool(std::size_t threads, std::size_t max_queued, int nice = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Queues `task`; false when the queue is full (the task is not run).
    bool post(std::function<void()> task);

    /// One worker per core the machine offers (at least one).
    static std::size_t machine_size();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    std::size_t max_queued_;
    int nice_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace zelvo::work
