#pragma once
// Names of the running programs, normalised the way the interface's game table keys them.

#include <string>
#include <string_view>
#include <vector>

#include "core/ports/process_snapshot.h"

namespace zelvo::core {

/// The lower-case executable file names of all running processes, each once, in
/// ascending order of their UTF-8 bytes; a Windows program run by Wine (or Proton, which
/// is Wine) is listed under its loader's name and its Windows executable's. Never fails.
std::vector<std::string> running_process_names(ports::ProcessSnapshot& snapshot);

/// Whether an executable file name is one of Wine's loaders. A Windows program under
/// Wine or Proton runs as such a process, so its own name is only in its command line.
bool is_wine_loader(std::string_view file_name);

/// The Windows executable's file name in a Wine process's command line: the first
/// argument that ends in ".exe" (any letter case), after its last `\` or `/` (Wine
/// shows the program as a Windows path, `C:\Games\cs2.exe`). Empty when there is none.
std::string windows_executable(const std::vector<std::string>& command_line);

/// The name one process is listed under (before lower-casing): its executable's file
/// name when known and valid UTF-8, else its reported name with invalid sequences
/// replaced by U+FFFD.
std::string process_name(const ports::ProcessInfo& process);

/// Full Unicode lower-casing (language-neutral rules).
std::string unicode_lower(std::string_view utf8);

/// `bytes` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

}  // namespace zelvo::core
