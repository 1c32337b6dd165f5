#include "platform/windows/win_task_runner.h"

namespace zelvo::windows_host {

namespace {

constexpr wchar_t kWindowClass[] = L"ZelvoTaskRunner";
/// Posted to the message window: run what is queued for the main thread.
constexpr UINT kRunPosted = WM_APP + 1;

HINSTANCE own_module() { return ::GetModuleHandleW(nullptr); }

}  // namespace

WinTaskRunner::WinTaskRunner() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &WinTaskRunner::window_procedure;
    window_class.hInstance = own_module();
    window_class.lpszClassName = kWindowClass;
    // A second runner finds the class registered already; that is fine.
    ::RegisterClassExW(&window_class);
    window_ =
        ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, own_module(), nullptr);
    if (window_) ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // One worker: a check and an install never race for the same pending update, and
    // events of one download cannot interleave with another's.
    worker_ = std::thread([this] { work(); });
}

WinTaskRunner::~WinTaskRunner() {
    {
        std::lock_guard lock(work_mutex_);
        stopping_ = true;
    }
    work_changed_.notify_all();
    worker_.join();
    if (window_) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
    std::lock_guard lock(main_mutex_);
    main_tasks_.clear();
}

void WinTaskRunner::run_in_background(std::function<void()> task) {
    {
        std::lock_guard lock(work_mutex_);
        work_.push_back(std::move(task));
    }
    work_changed_.notify_all();
}

void WinTaskRunner::wait() {
    std::unique_lock lock(work_mutex_);
    work_changed_.wait(lock, [this] { return work_.empty() && !working_; });
}

void WinTaskRunner::work() {
    std::unique_lock lock(work_mutex_);
    for (;;) {
        // Stopping still runs what was given: the destructor waits for the tasks.
        work_changed_.wait(lock, [this] { return !work_.empty() || stopping_; });
        if (work_.empty()) return;
        auto task = std::move(work_.front());
        work_.pop_front();
        working_ = true;
        lock.unlock();
        task();
        lock.lock();
        working_ = false;
        work_changed_.notify_all();
    }
}

void WinTaskRunner::post_to_main(std::function<void()> task) {
    if (!window_) return;
    {
        std::lock_guard lock(main_mutex_);
        main_tasks_.push_back(std::move(task));
    }
    ::PostMessageW(window_, kRunPosted, 0, 0);
}

void WinTaskRunner::run_posted() {
    // One message may carry several tasks, and a task may post more: run what is queued,
    // each outside the lock, in order.
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(main_mutex_);
            if (main_tasks_.empty()) return;
            task = std::move(main_tasks_.front());
            main_tasks_.pop_front();
        }
        task();
    }
}

LRESULT CALLBACK WinTaskRunner::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kRunPosted) {
        auto* runner = reinterpret_cast<WinTaskRunner*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (runner) runner->run_posted();
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace zelvo::windows_host
