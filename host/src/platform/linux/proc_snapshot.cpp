/*
 * ProcSnapshot::take walks /proc once and builds one ProcessInfo per numeric entry from the exe
 * link, the comm name and, for Wine's loader only, the cmdline arguments. A process that ends or
 * cannot be read while the walk is in progress is skipped or left partly filled; the snapshot
 * itself never fails.
 */
#include "platform/linux/proc_snapshot.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/processes/process_names.h"

namespace zelvo::linux_host {

namespace fs = std::filesystem;

namespace {

/// The NUL-separated arguments of /proc/PID/cmdline (a Wine process shows its Windows
/// program there); at most 64 KiB are read.
std::vector<std::string> command_line(const std::string& pid) {
    std::ifstream file("/proc/" + pid + "/cmdline", std::ios::binary);
    std::string text;
    // The buffer is sized up front and shrunk to what was read; a missing file yields empty text
    // and no arguments.
    text.resize(64 * 1024);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < text.size();) {
        auto end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        arguments.emplace_back(text, start, end - start);
        // A trailing NUL ends the last argument without adding an empty one: "wine\0a.exe\0" (11
        // bytes) gives {"wine", "a.exe"}, since start reaches 11 and the loop stops. An empty
        // argument in the middle, as in "a\0\0b", is kept as "".
        start = end + 1;
    }
    return arguments;
}

}  // namespace

std::vector<ports::ProcessInfo> ProcSnapshot::take() {
    std::vector<ports::ProcessInfo> processes;
    std::error_code ec;
    // The error_code overloads end the walk quietly on an unreadable /proc or a failed step,
    // keeping what was collected.
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        // Only all-digit names are processes; entries such as "self" are skipped.
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        ports::ProcessInfo info;
        std::array<char, 4096> target{};
        const std::string exe = "/proc/" + pid + "/exe";
        // readlink writes no NUL; a result that fills the whole buffer may be cut off, so it is
        // dropped, and -1 (no permission) leaves the path empty.
        const ssize_t n = ::readlink(exe.c_str(), target.data(), target.size());
        if (n > 0 && static_cast<std::size_t>(n) < target.size())
            info.executable_path = std::string(target.data(), static_cast<std::size_t>(n));
        std::ifstream comm("/proc/" + pid + "/comm");
        // The process is kept if either its comm or its exe link could be read.
        if (!std::getline(comm, info.name) && !info.executable_path) continue;  // ended meanwhile
        // Only Wine's loader has its program's name in its arguments; nothing else is read.
        if (info.executable_path && core::is_wine_loader(fs::path(*info.executable_path).filename().string()))
            info.command_line = command_line(pid);
        processes.push_back(std::move(info));
    }
    return processes;
}

}  // namespace zelvo::linux_host
