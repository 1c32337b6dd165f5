#pragma once
// Lets background work give way to foreground work. Foreground work holds a token while it
// is in flight; background work calls `pass` where it can stop, and waits there while any
// token is held. A steady stream of foreground work must not starve the background, so a
// wait lasts at most `longest`, and after such a wait the background runs for `between`
// before it waits again.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

namespace zelvo::work {

class BusyGate : public std::enable_shared_from_this<BusyGate> {
public:
    using Clock = std::chrono::steady_clock;

    BusyGate(std::chrono::milliseconds longest, std::chrono::milliseconds between)
        : longest_(longest), between_(between) {}
    BusyGate(const BusyGate&) = delete;
    BusyGate& operator=(const BusyGate&) = delete;

    /// Foreground work is in flight until the returned token is dropped (by its last copy).
    /// The token keeps this object alive. The gate must be owned by a `shared_ptr`.
    [[nodiscard]] std::shared_ptr<void> busy();

    /// Returns at once when no foreground work is in flight; otherwise waits until none is,
    /// for at most `longest`.
    void pass();

private:
    void leave();

    std::chrono::milliseconds longest_;
    std::chrono::milliseconds between_;
    std::atomic<std::size_t> in_flight_{0};
    /// Until when `pass` does not wait (ticks of `Clock`), after a wait that ran out.
    std::atomic<Clock::rep> free_until_{0};
    std::mutex mutex_;
    std::condition_variable quiet_;
};

}  // namespace zelvo::work
