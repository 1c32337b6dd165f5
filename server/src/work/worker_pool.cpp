#include "work/worker_pool.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace zelvo::work {

namespace {
/// Lowers the calling thread to `nice`; on Linux a thread's nice value is its own, so this
/// lowers the worker, not the process. Failing only costs fairness, never correctness.
void set_nice(int nice) { (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice); }

/// Moves the calling thread into the idle scheduling class; false when refused.
bool make_idle() {
    sched_param none{};
    return ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &none) == 0;
}
}  // namespace

WorkerPool::WorkerPool(std::size_t threads, std::size_t max_queued, int nice,
                       std::chrono::milliseconds reserve_after)
    : max_queued_(max_queued), nice_(nice), reserve_after_(reserve_after) {
    threads = std::max<std::size_t>(threads, 1);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
    if (nice_ > 0) threads_.emplace_back([this] { run_reserve(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();  // whoever waits for these results is going away too
    }
    ready_.notify_all();
    aged_.notify_all();
    for (auto& t : threads_) t.join();
}

bool WorkerPool::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= max_queued_) return false;
        queue_.push_back({std::move(task), Clock::now()});
    }
    ready_.notify_one();
    if (nice_ > 0) aged_.notify_one();
    return true;
}

std::size_t WorkerPool::machine_size() {
    auto cores = std::thread::hardware_concurrency();
    return cores > 1 ? cores - 1 : 1;
}

void WorkerPool::run_front(std::unique_lock<std::mutex>& lock) {
    auto task = std::move(queue_.front().task);
    queue_.pop_front();
    lock.unlock();
    task();
    lock.lock();
}

void WorkerPool::run() {
    // The nice value stays as a fallback, and as what `ps` shows, when the class is idle.
    if (nice_ > 0) {
        set_nice(nice_);
        (void)make_idle();
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and nothing left to do
        run_front(lock);
    }
}

void WorkerPool::run_reserve() {
    set_nice(nice_);
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (queue_.empty()) {
            aged_.wait(lock);
            continue;
        }
        // Only what the idle workers left waiting too long; the rest stays theirs.
        auto due = queue_.front().since + reserve_after_;
        if (Clock::now() < due) {
            aged_.wait_until(lock, due);
            continue;
        }
        run_front(lock);
    }
}

}  // namespace zelvo::work
