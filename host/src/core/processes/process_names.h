#pragma once
// Names of the running programs, normalised the way the interface's game table keys them.

#include <string>
#include <string_view>
#include <vector>

#include "core/ports/process_snapshot.h"

namespace zelvo::core {

/// The lower-case executable file names of all running processes, each once, in
/// ascending order of their UTF-8 bytes. Never fails.
std::vector<std::string> running_process_names(ports::ProcessSnapshot& snapshot);

/// The name one process is listed under (before lower-casing): its executable's file
/// name when known and valid UTF-8, else its reported name with invalid sequences
/// replaced by U+FFFD.
std::string process_name(const ports::ProcessInfo& process);

/// Full Unicode lower-casing (language-neutral rules).
std::string unicode_lower(std::string_view utf8);

/// `bytes` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

}  // namespace zelvo::core
