/*
 * Starts programs for the installer and ends the current process: launch turns the UTF-8 program
 * and arguments into one quoted Windows command line and creates the process without waiting for
 * it.
 */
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
        // An argument with no space, tab, newline, vertical tab or quote goes in bare; an empty
        // one is quoted so it still counts as an argument.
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
            // A quote gets its run of backslashes doubled plus one escaping it, so a\"b becomes
            // "a\\\"b".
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
    // The handles close at once; the started process runs on and is not waited for.
    UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);
    return core::ok_status();
}

void WinInstallPlatform::exit_process(int code) { ::ExitProcess(static_cast<UINT>(code)); }

}  // namespace zelvo::windows_host
