/*
 * Finds a display name for a process: executable_path opens the process for limited query and
 * reads its image path, version_resource_name reads that file's version resource, and
 * application_name falls back to the bare file name when the resource gives nothing.
 */
#include "platform/windows/win_app_names.h"

#include <windows.h>
// Needs the types of windows.h.
#include <winver.h>

#include <cstdio>
#include <vector>

#include "platform/windows/win_handles.h"

namespace zelvo::windows_host {

std::optional<std::wstring> executable_path(std::uint32_t process_id) {
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
    if (!process) return std::nullopt;
    // Long paths (\\?\ prefixed) can exceed MAX_PATH; grow until the path fits.
    for (DWORD capacity = MAX_PATH; capacity <= 32'768; capacity *= 4) {
        // The buffer quadruples on each try, 260, 1040, 4160, then 16640 characters; the next
        // step, 66560, exceeds 32768 and ends the loop.
        std::wstring path(capacity, L'\0');
        DWORD size = capacity;
        if (::QueryFullProcessImageNameW(process.get(), 0, path.data(), &size)) {
            // On success, size holds the characters written, without the terminator.
            path.resize(size);
            return path;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
    }
    return std::nullopt;
}

std::wstring version_resource_name(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<std::byte> data(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return {};

    struct Translation {
        WORD language;
        WORD code_page;
    };
    Translation* table = nullptr;
    UINT table_size = 0;
    // Only the first translation entry is used; a table shorter than one entry gives no name.
    if (!::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&table),
                          &table_size) ||
        table_size < sizeof(Translation))
        return {};

    for (const wchar_t* key :
         {L"FileDescription", L"ProductName", L"ProductShortName", L"InternalName", L"OriginalFilename"}) {
        wchar_t query[64];
        // For language 0x0409 and code page 0x04b0 the query is
        // \StringFileInfo\040904b0\FileDescription.
        std::swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\%ls", table[0].language, table[0].code_page,
                      key);
        wchar_t* value = nullptr;
        UINT length = 0;
        if (!::VerQueryValueW(data.data(), query, reinterpret_cast<void**>(&value), &length) || !value)
            continue;
        // The length counts the terminator; a few writers leave it out.
        std::wstring text(value, length);
        if (auto zero = text.find(L'\0'); zero != std::wstring::npos) text.resize(zero);
        if (!text.empty()) return text;
    }
    return {};
}

std::wstring_view file_name_of(std::wstring_view path) {
    // Both separators count, so C:\a\b.exe and C:/a/b.exe both give b.exe; a path with neither is
    // returned whole.
    const auto separator = path.find_last_of(L"\\/");
    return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

std::wstring application_name(const std::wstring& path) {
    std::wstring name = version_resource_name(path);
    return name.empty() ? std::wstring(file_name_of(path)) : name;
}

}  // namespace zelvo::windows_host
