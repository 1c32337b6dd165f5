#pragma once
// The application name shown beside a window: read from the version resource of the
// executable file of the window's process.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::windows_host {

/// The full path of a process's executable; empty when the process cannot be opened
/// (it ended, or it is protected).
std::optional<std::wstring> executable_path(std::uint32_t process_id);

/// The first non-empty of FileDescription, ProductName, ProductShortName, InternalName
/// and OriginalFilename, in the language and code page that the file's translation table
/// names first; empty when the file has no version resource or none of these.
std::wstring version_resource_name(const std::wstring& path);

/// The version resource's name, else the path's file name.
std::wstring application_name(const std::wstring& path);

/// The last component of a Windows path (after the last backslash or slash).
std::wstring_view file_name_of(std::wstring_view path);

}  // namespace zelvo::windows_host
