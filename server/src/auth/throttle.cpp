/*
 * Implements a cell-rate limiter. Each key stores the time when its tries are all back; take
 * pushes that time one interval later, and wait_ms allows a try while that time lies no more than
 * burst intervals ahead of now.
 */
#include "auth/throttle.h"

#include <algorithm>

namespace zelvo::auth {

Throttle::Throttle(int burst, std::int64_t refill_ms, std::size_t max_keys)
    : refill_ms_(refill_ms), tolerance_ms_(refill_ms * std::max(burst, 1)), max_keys_(max_keys) {}

std::int64_t Throttle::wait_ms(const std::string& key, std::int64_t now) const {
    auto it = full_at_.find(key);
    if (it == full_at_.end()) return 0;
    // With burst 3 and refill 1000 the tolerance is 3000. After three takes at time 0, full_at is
    // 3000, next is 4000, and the wait is 1000; after two takes the wait is 0.
    std::int64_t next = std::max(it->second, now) + refill_ms_;
    return std::max<std::int64_t>(0, next - now - tolerance_ms_);
}

void Throttle::take(const std::string& key, std::int64_t now) {
    if (full_at_.size() >= max_keys_ && !full_at_.count(key)) prune(now);
    auto& at = full_at_[key];
    at = std::max(at, now) + refill_ms_;
}

void Throttle::reset(const std::string& key) { full_at_.erase(key); }

void Throttle::prune(std::int64_t now) {
    // Keys that are already whole again are dropped first, since they answer exactly as absent
    // keys would.
    std::erase_if(full_at_, [now](const auto& kv) { return kv.second <= now; });
    // Still full: forget the key closest to being whole again.
    while (full_at_.size() >= max_keys_) {
        auto oldest = std::min_element(full_at_.begin(), full_at_.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
        full_at_.erase(oldest);
    }
}

}  // namespace zelvo::auth
