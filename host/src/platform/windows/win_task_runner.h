#pragma once
// The core's task runner over Win32: one worker thread for slow work, and a hidden
// message window on the main thread through which tasks come back to it.

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "core/ports/tasks.h"

namespace zelvo::windows_host {

class WinTaskRunner final : public ports::TaskRunner {
public:
    /// Made on the main thread: that thread's message loop runs what is posted to main.
    WinTaskRunner();
    /// Waits for the background tasks; main-thread tasks not yet run are dropped.
    ~WinTaskRunner() override;
    WinTaskRunner(const WinTaskRunner&) = delete;
    WinTaskRunner& operator=(const WinTaskRunner&) = delete;

    void run_in_background(std::function<void()> task) override;
    void post_to_main(std::function<void()> task) override;

    /// Waits until every background task given so far has ended.
    void wait();

private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void run_posted();
    void work();

    HWND window_ = nullptr;

    std::mutex main_mutex_;
    std::deque<std::function<void()>> main_tasks_;

    std::mutex work_mutex_;
    std::condition_variable work_changed_;
    std::deque<std::function<void()>> work_;
    bool working_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace zelvo::windows_host
