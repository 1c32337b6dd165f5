/*
 * Lists the running processes from a Toolhelp snapshot, giving each one its image name and, where
 * it can be resolved, its executable path as strict UTF-8 with '/' separators. strict_utf8 refuses
 * text with unpaired surrogates, so a malformed path is dropped rather than altered.
 */
#include "platform/windows/win_processes.h"

#include <windows.h>
// Needs the types of windows.h.
#include <tlhelp32.h>

#include <algorithm>

#include "platform/windows/win_app_names.h"
#include "platform/windows/win_handles.h"
#include "platform/windows/win_text.h"

namespace zelvo::windows_host {

namespace {

/// Strict UTF-16 to UTF-8: empty for text with unpaired surrogates.
std::optional<std::string> strict_utf8(std::wstring_view wide) {
    // Empty input needs no conversion; a zero length would also make WideCharToMultiByte fail.
    if (wide.empty()) return std::string{};
    const int length = static_cast<int>(wide.size());
    // First call only measures; WC_ERR_INVALID_CHARS makes it fail on an unpaired surrogate,
    // giving size 0.
    const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, nullptr, 0,
                                           nullptr, nullptr);
    if (size <= 0) return std::nullopt;
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, out.data(), size, nullptr,
                          nullptr);
    return out;
}

}  // namespace

std::vector<ports::ProcessInfo> WinProcessSnapshot::take() {
    std::vector<ports::ProcessInfo> processes;
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    // A failed snapshot yields an empty list, not an error.
    if (!snapshot) return processes;
    PROCESSENTRY32W entry{};
    // Process32FirstW requires dwSize to be set before the first call.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        ports::ProcessInfo info;
        info.name = utf8_from_wide(entry.szExeFile);
        if (auto path = executable_path(entry.th32ProcessID)) {
            // For example, C:\Games\cs2.exe becomes C:/Games/cs2.exe before the conversion.
            std::replace(path->begin(), path->end(), L'\\', L'/');
            // A nullopt here leaves executable_path empty, so only the image name describes the
            // process.
            info.executable_path = strict_utf8(*path);
        }
        processes.push_back(std::move(info));
    }
    return processes;
}

}  // namespace zelvo::windows_host
