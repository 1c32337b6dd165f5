/*
 * Runs child processes for the Windows tests. TestWindows starts the test windows program with its
 * standard input and output on two pipes and reads its output until it prints "ready". Each "name
 * handle" line, with the handle in hex, becomes one named window. Closing the input pipe in the
 * destructor ends the child, which is then awaited for up to five seconds. run_to_end,
 * read_whole_file and lines_of are standalone helpers.
 */
#include "helper_process.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zelvo::windows_host::test {

// Cuts after the last separator and keeps it, so the result ends with a backslash; a path with no
// separator gives an empty string, since npos + 1 is 0.
std::wstring own_folder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

TestWindows::TestWindows(const std::wstring& program) {
    // Both pipes are inheritable so the child gets its ends; the parent's ends are made
    // non-inheritable just below.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_read = nullptr, out_write = nullptr, in_read = nullptr, in_write = nullptr;
    if (!::CreatePipe(&out_read, &out_write, &inherit, 0) || !::CreatePipe(&in_read, &in_write, &inherit, 0))
        throw std::runtime_error("no pipe");
    // Each handle is wrapped at once so it is closed on the throw paths below.
    UniqueHandle output(out_read), child_output(out_write), child_input(in_read);
    input_ = UniqueHandle(in_write);
    // Our ends stay with us.
    ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = out_write;
    PROCESS_INFORMATION started{};
    // The program path is quoted so a folder with spaces still names one program.
    std::wstring line = L"\"" + program + L"\"";
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &started))
        throw std::runtime_error("the test windows program did not start");
    process_ = UniqueHandle(started.hProcess);
    UniqueHandle thread(started.hThread);
    process_id_ = started.dwProcessId;
    // The parent's copies of the child's ends are closed, so once the child exits the read loop
    // ends on failure or zero bytes instead of blocking.
    child_output.reset();
    child_input.reset();

    std::string text;
    char buffer[512];
    DWORD read = 0;
    // Reads until "ready\n" appears or the pipe ends, and then parses all the text read so far.
    while (text.find("ready\n") == std::string::npos &&
           ::ReadFile(output.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    for (const auto& l : lines_of(text)) {
        std::istringstream words(l);
        std::string name, handle;
        // Lines with fewer than two words, such as "ready", are skipped.
        if (words >> name >> handle)
            windows_[name] =
                reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(handle, nullptr, 16)));
    }
    // The "titled" window is the proof that the handshake worked; otherwise the error carries
    // everything the child wrote.
    if (!windows_.contains("titled")) throw std::runtime_error("the test windows program said: " + text);
}

TestWindows::~TestWindows() {
    input_.reset();
    // After the input closes, waits up to 5,000 ms for the child to end, then kills it with exit
    // code 1.
    if (::WaitForSingleObject(process_.get(), 5000) != WAIT_OBJECT_0) ::TerminateProcess(process_.get(), 1);
}

HWND TestWindows::window(const std::string& name) const {
    auto found = windows_.find(name);
    if (found == windows_.end()) throw std::runtime_error("no test window " + name);
    return found->second;
}

std::optional<DWORD> run_to_end(std::wstring command_line, std::chrono::milliseconds limit) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started))
        return std::nullopt;
    UniqueHandle process(started.hProcess), thread(started.hThread);
    // The limit in milliseconds is narrowed to DWORD for the wait; on timeout the process is
    // killed and no code is returned.
    if (::WaitForSingleObject(process.get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.get(), 1);
        return std::nullopt;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    return code;
}

std::string read_whole_file(const std::wstring& path) {
    // Sharing write access lets the file be read while another process still has it open for
    // writing.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    if (!file) return {};
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        // CRLF line ends lose their carriage return, so Windows output splits the same way as
        // plain newlines.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

}  // namespace zelvo::windows_host::test
