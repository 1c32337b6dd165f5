#include "platform/windows/win_install_platform.h"

#include <windows.h>

#include "platform/windows/win_handles.h"
#include "platform/windows/win_text.h"

namespace zelvo::windows_host {

using core::Error;

namespace {

std::string last_error_text() { return "system error " + std::to_string(::GetLastError()); }

}  // namespace

std::wstring quoted_command_line(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (const auto& argument : arguments) {
        if (!line.empty()) line += L' ';
        if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
            line += argument;
            continue;
        }
        // Backslashes are literal except before a quote, where they must be doubled.
        line += L'"';
        std::size_t backslashes = 0;
        for (wchar_t c : argument) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            if (c == L'"')
                line.append(backslashes * 2 + 1, L'\\');
            else
                line.append(backslashes, L'\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, L'\\');
        line += L'"';
    }
    return line;
}

core::Result<std::string> WinInstallPlatform::write_temp_file(std::string_view name,
                                                              std::span<const std::uint8_t> data) {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return Error{"no temporary folder: " + last_error_text()};
    std::wstring folder;
    for (unsigned attempt = 0;; ++attempt) {
        folder = std::wstring(temp) + L"zelvo-update-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                 std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(attempt);
        if (::CreateDirectoryW(folder.c_str(), nullptr)) break;
        if (::GetLastError() != ERROR_ALREADY_EXISTS || attempt == 100)
            return Error{"the update folder could not be made: " + last_error_text()};
    }
    const std::wstring path = folder + L"\\" + wide_from_utf8(name);
    UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return Error{"the installer could not be created: " + last_error_text()};
    while (!data.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(file.get(), data.data(), chunk, &written, nullptr) || written == 0) {
            file.reset();
            ::DeleteFileW(path.c_str());
            return Error{"the installer could not be written: " + last_error_text()};
        }
        data = data.subspan(written);
    }
    if (!::FlushFileBuffers(file.get()))
        return Error{"the installer could not be flushed: " + last_error_text()};
    return utf8_from_wide(path);
}

core::Status WinInstallPlatform::launch(const std::string& program,
                                        const std::vector<std::string>& arguments) {
    std::vector<std::wstring> words{wide_from_utf8(program)};
    for (const auto& a : arguments) words.push_back(wide_from_utf8(a));
    std::wstring line = quoted_command_line(words);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started))
        return Error{last_error_text()};
    UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);
    return core::ok_status();
}

void WinInstallPlatform::exit_process(int code) { ::ExitProcess(static_cast<UINT>(code)); }

}  // namespace zelvo::windows_host
