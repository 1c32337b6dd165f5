/*
 * Builds each event as one JSON object and prints it under one shared lock, so lines never
 * interleave; invalid UTF-8 is replaced, not thrown.
 */
#include "log.h"

#include <cstdio>
#include <mutex>

#include <nlohmann/json.hpp>

namespace zelvo {

void log_event(const std::string& event, std::initializer_list<std::pair<std::string, std::string>> fields) {
    nlohmann::json line = {{"event", event}};
    for (const auto& [key, value] : fields) line[key] = value;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "%s\n", line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

}  // namespace zelvo
