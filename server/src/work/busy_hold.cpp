/*
 * Counts foreground tokens under one mutex: enter calls hold_ when no hold is in force, and the
 * last leave calls release_. Every enter and leave also asks the injected clock whether the hold
 * has lasted longest_, so an overlong hold ends only at such a call.
 */
#include "work/busy_hold.h"

namespace zelvo::work {

BusyHold::BusyHold(std::function<void()> hold, std::function<void()> release,
                   std::chrono::milliseconds longest, std::chrono::milliseconds between,
                   std::function<Clock::time_point()> now)
    : hold_(std::move(hold)),
      release_(std::move(release)),
      longest_(longest),
      between_(between),
      now_(std::move(now)) {}

std::shared_ptr<void> BusyHold::busy() {
    enter();
    return {nullptr, [self = shared_from_this()](void*) { self->leave(); }};
}

void BusyHold::enter() {
    std::lock_guard lock(mutex_);
    ++in_flight_;
    auto now = now_();
    end_long_hold(now);
    // A hold cut at 5 s with between_ of 2 s lets no new hold start before 7 s.
    if (!held_ && now >= free_until_) {
        hold_();
        held_ = true;
        held_since_ = now;
    }
}

void BusyHold::leave() {
    std::lock_guard lock(mutex_);
    --in_flight_;
    if (held_ && in_flight_ == 0) {
        release_();
        held_ = false;
        return;
    }
    end_long_hold(now_());
}

void BusyHold::end_long_hold(Clock::time_point now) {
    if (!held_ || now - held_since_ < longest_) return;
    release_();
    held_ = false;
    free_until_ = now + between_;
}

}  // namespace zelvo::work
