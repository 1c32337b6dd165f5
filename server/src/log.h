#pragma once
// Structured one-line logs on stderr. Callers never pass secrets (tokens, passwords,
// codes): they log what happened, not what was sent.

#include <initializer_list>
#include <string>
#include <utility>

namespace zelvo {

/// Writes one JSON line `{"event":…, key: value…}` to stderr.
void log_event(const std::string& event,
               std::initializer_list<std::pair<std::string, std::string>> fields = {});

}  // namespace zelvo
