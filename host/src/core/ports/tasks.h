#pragma once
// Threads as the core needs them: one background lane for slow work, and a way back to
// the main thread, where the bridge and everything it touches live.

#include <functional>

namespace zelvo::ports {

class TaskRunner {
public:
    virtual ~TaskRunner() = default;
    /// Runs `task` on a background worker. Tasks run one at a time, in the order given.
    virtual void run_in_background(std::function<void()> task) = 0;
    /// Runs `task` on the main thread, after every task posted there before it. Dropped
    /// when the main thread is gone.
    virtual void post_to_main(std::function<void()> task) = 0;
};

}  // namespace zelvo::ports
