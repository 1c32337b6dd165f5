#pragma once
// Holds background work still while foreground work is in flight: the first piece of
// foreground work to start calls `hold`, the last one to end calls `release`. A steady
// stream of foreground work must not starve the background, so a hold lasts at most
// `longest`; the background then runs at least `between` before it is held again.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace zelvo::work {

class BusyHold : public std::enable_shared_from_this<BusyHold> {
public:
    using Clock = std::chrono::steady_clock;

    BusyHold(std::function<void()> hold, std::function<void()> release, std::chrono::milliseconds longest,
             std::chrono::milliseconds between, std::function<Clock::time_point()> now = Clock::now);
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

    /// Foreground work is in flight until the returned token is dropped (by its last copy).
    /// The token keeps this object alive.
    [[nodiscard]] std::shared_ptr<void> busy();

private:
    void enter();
    void leave();
    /// Releases a hold that has lasted its longest; with the lock held.
    void end_long_hold(Clock::time_point now);

    std::function<void()> hold_;
    std::function<void()> release_;
    std::chrono::milliseconds longest_;
    std::chrono::milliseconds between_;
    std::function<Clock::time_point()> now_;

    std::mutex mutex_;
    std::size_t in_flight_ = 0;
    bool held_ = false;
    Clock::time_point held_since_{};
    Clock::time_point free_until_{};
};

}  // namespace zelvo::work
