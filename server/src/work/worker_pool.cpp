#include "work/worker_pool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace zelvo::work {

WorkerPool::WorkerPool(std::size_t threads, std::size_t max_queued, int nice)
    : max_queued_(max_queued), nice_(nice) {
    threads = std::max<std::size_t>(threads, 1);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();  // whoever waits for these results is going away too
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
}

bool WorkerPool::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= max_queued_) return false;
        queue_.push_back(std::move(task));
    }
    ready_.notify_one();
    return true;
}

std::size_t WorkerPool::machine_size() { return std::max(1u, std::thread::hardware_concurrency()); }

void WorkerPool::run() {
    // On Linux a thread's nice value is its own: this lowers the worker, not the process.
    // Failing to lower it only costs fairness, never correctness.
    if (nice_ > 0) (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice_);
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and nothing left to do
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

}  // namespace zelvo::work
