#pragma once
// The core's task runner over Qt: one pooled worker thread, and queued calls to the
// main thread through a context object living there.

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include "core/ports/tasks.h"

namespace zelvo::linux_host {

class QtTaskRunner final : public ports::TaskRunner {
public:
    /// Main-thread tasks run through queued calls on `context`'s thread.
    explicit QtTaskRunner(QObject* context);
    /// Waits for the background tasks.
    ~QtTaskRunner() override { wait(); }

    void run_in_background(std::function<void()> task) override;
    void post_to_main(std::function<void()> task) override;

    /// Waits until every background task has ended.
    void wait() { workers_.waitForDone(); }

private:
    QPointer<QObject> context_;
    QThreadPool workers_;
};

}  // namespace zelvo::linux_host
