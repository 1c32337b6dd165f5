#pragma once
// Starting the test windows program and other child processes from the tests.

#include <windows.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/win_handles.h"

namespace zelvo::windows_host::test {

/// The folder of the running test executable, with a trailing backslash.
std::wstring own_folder();

/// The test windows program (beside the tests) while it runs: its windows by name.
class TestWindows {
public:
    /// Starts `program` (default: the helper beside the tests) and waits until it has
    /// made its windows.
    explicit TestWindows(const std::wstring& program = own_folder() + L"" ZELVO_TEST_WINDOWS_EXE);
    /// Closes its input, which ends it, and waits for the end.
    ~TestWindows();
    TestWindows(const TestWindows&) = delete;
    TestWindows& operator=(const TestWindows&) = delete;

    HWND window(const std::string& name) const;
    DWORD process_id() const { return process_id_; }

private:
    UniqueHandle process_;
    UniqueHandle input_;
    DWORD process_id_ = 0;
    std::map<std::string, HWND> windows_;
};

/// Runs `command_line` to its end (at most `limit`); answers its exit code, or nothing
/// when it did not start or end in time.
std::optional<DWORD> run_to_end(std::wstring command_line, std::chrono::milliseconds limit);

/// The file's whole content; empty when it cannot be read.
std::string read_whole_file(const std::wstring& path);

/// Lines of `text`, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace zelvo::windows_host::test
