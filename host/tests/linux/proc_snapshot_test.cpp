// The /proc snapshot against real processes: a native program by its file name, and a
// program started through a file named like Wine's loader with a Windows path as its
// first argument, the way Wine shows the game it runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/processes/process_names.h"
#include "platform/linux/proc_snapshot.h"

namespace fs = std::filesystem;

namespace {

/// A copy of `sleep` under `name`, started with `argv0` as its argument 0; killed at the end.
class SleepingProcess {
public:
    SleepingProcess(const fs::path& folder, const std::string& name, const std::string& argv0) {
        const fs::path program = folder / name;
        fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
        pid_ = ::fork();
        if (pid_ == 0) {
            const char* const argv[] = {argv0.c_str(), "30", nullptr};
            ::execv(program.c_str(), const_cast<char* const*>(argv));
            ::_exit(127);
        }
    }
    ~SleepingProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    SleepingProcess(const SleepingProcess&) = delete;
    SleepingProcess& operator=(const SleepingProcess&) = delete;

private:
    pid_t pid_ = -1;
};

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

TEST(ProcSnapshot, ListsNativeAndWineProgramsByTheirNames) {
    const fs::path folder = fs::temp_directory_path() / ("zelvo-proc-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        SleepingProcess native(folder, "Factorio", "factorio");
        SleepingProcess wine(folder, "wine64-preloader", "C:\\Program Files\\Game\\EldenRing.exe");
        zelvo::linux_host::ProcSnapshot snapshot;
        std::vector<std::string> names;
        // exec may not have happened yet right after fork.
        for (int i = 0; i < 100 && !(listed(names, "factorio") && listed(names, "eldenring.exe")); ++i) {
            if (i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            names = zelvo::core::running_process_names(snapshot);
        }
        EXPECT_TRUE(listed(names, "factorio"));
        EXPECT_TRUE(listed(names, "eldenring.exe"));
        EXPECT_TRUE(listed(names, "wine64-preloader"));
    }
    fs::remove_all(folder);
}
