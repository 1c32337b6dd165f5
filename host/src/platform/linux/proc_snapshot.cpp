#include "platform/linux/proc_snapshot.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>

namespace zelvo::linux_host {

namespace fs = std::filesystem;

std::vector<ports::ProcessInfo> ProcSnapshot::take() {
    std::vector<ports::ProcessInfo> processes;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        ports::ProcessInfo info;
        std::array<char, 4096> target{};
        const std::string exe = "/proc/" + pid + "/exe";
        const ssize_t n = ::readlink(exe.c_str(), target.data(), target.size());
        if (n > 0 && static_cast<std::size_t>(n) < target.size())
            info.executable_path = std::string(target.data(), static_cast<std::size_t>(n));
        std::ifstream comm("/proc/" + pid + "/comm");
        if (!std::getline(comm, info.name) && !info.executable_path) continue;  // ended meanwhile
        processes.push_back(std::move(info));
    }
    return processes;
}

}  // namespace zelvo::linux_host
