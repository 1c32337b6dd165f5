/*
 * Counts foreground tokens in an atomic; pass waits on the condition variable until the count
 * reaches zero, and leave wakes the waiters when the last token goes.
 */
#include "work/busy_gate.h"

namespace zelvo::work {

std::shared_ptr<void> BusyGate::busy() {
    in_flight_.fetch_add(1, std::memory_order_acq_rel);
    return {static_cast<void*>(this), [self = shared_from_this()](void*) { self->leave(); }};
}

void BusyGate::leave() {
    if (in_flight_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // Under the lock: a waiter between its check and its wait would miss the notice.
    std::lock_guard lock(mutex_);
    quiet_.notify_all();
}

void BusyGate::pass() {
    if (in_flight_.load(std::memory_order_acquire) == 0) return;
    auto now = Clock::now();
    // After a wait that timed out, free_until_ lets pass return at once for between_, without
    // taking the lock.
    if (now.time_since_epoch().count() < free_until_.load(std::memory_order_relaxed)) return;
    std::unique_lock lock(mutex_);
    if (!quiet_.wait_until(lock, now + longest_,
                           [this] { return in_flight_.load(std::memory_order_acquire) == 0; }))
        free_until_.store((Clock::now() + between_).time_since_epoch().count(), std::memory_order_relaxed);
}

}  // namespace zelvo::work
