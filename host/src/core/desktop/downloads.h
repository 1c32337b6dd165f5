#pragma once
// Files the page hands to the desktop for saving: the name offered in the save dialog and
// what the user is told afterwards.

#include <string>
#include <string_view>

namespace zelvo::core {

/// The name offered when the page suggests none, or nothing usable.
inline constexpr std::string_view kFallbackDownloadName = "загрузка";

/// The page's suggested name made safe to offer as a file name: only its last path part,
/// without control characters, without the leading dots that would hide it and without
/// trailing dots and spaces; at most 200 bytes, cut at a character boundary.
std::string safe_download_name(std::string_view suggested);

/// The notice once the file is written.
std::string download_saved_notice(std::string_view file_name);

/// The notice when the file could not be written.
std::string download_failed_notice(std::string_view file_name);

}  // namespace zelvo::core
