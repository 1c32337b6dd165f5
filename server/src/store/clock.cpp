/*
 * Reads the system clock as epoch milliseconds and turns such a count into UTC ISO 8601 text.
 */
#include "store/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace zelvo::store {

std::int64_t system_now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string iso_time(std::int64_t ms) {
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buf[96];
    // The milliseconds come from the remainder, so 1500 gives "1970-01-01T00:00:01.500Z".
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
    return buf;
}

}  // namespace zelvo::store
