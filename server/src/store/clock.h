#pragma once

#include <cstdint>
#include <string>

namespace zelvo::store {

/// Milliseconds since the Unix epoch, from the system clock.
std::int64_t system_now_ms();

/// ISO 8601 UTC text with milliseconds, e.g. "2026-12-16T03:30:48.123Z".
std::string iso_time(std::int64_t ms);

}  // namespace zelvo::store
