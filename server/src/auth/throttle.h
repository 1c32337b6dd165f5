#pragma once
// Attempt limits: per key (an address, an account, an e-mail) a burst of tries, then one
// more try every refill interval. Waiting restores the tries, so a limit never locks
// anyone out for longer than its interval times the burst.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace zelvo::auth {

class Throttle {
public:
    /// `burst` tries at once, then one per `refill_ms`; at most `max_keys` keys are kept.
    Throttle(int burst, std::int64_t refill_ms, std::size_t max_keys = 100'000);

    /// Milliseconds until `key` may try again; 0 when it may try now.
    [[nodiscard]] std::int64_t wait_ms(const std::string& key, std::int64_t now) const;
    /// Uses up one try of `key`.
    void take(const std::string& key, std::int64_t now);
    /// Gives `key` its whole burst back (e.g. after a successful sign-in).
    void reset(const std::string& key);

private:
    void prune(std::int64_t now);

    std::int64_t refill_ms_;
    std::int64_t tolerance_ms_;
    std::size_t max_keys_;
    // When each key's tries are all back (the "theoretical arrival time" of the cell rate
    // algorithm): one number per key, nothing to sweep on a timer.
    std::unordered_map<std::string, std::int64_t> full_at_;
};

}  // namespace zelvo::auth
