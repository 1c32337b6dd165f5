#include "platform/linux/update/qt_task_runner.h"

namespace zelvo::linux_host {

QtTaskRunner::QtTaskRunner(QObject* context) : context_(context) {
    // One worker: a check and an install never race for the same pending update, and
    // events of one download cannot interleave with another's.
    workers_.setMaxThreadCount(1);
}

void QtTaskRunner::run_in_background(std::function<void()> task) { workers_.start(std::move(task)); }

void QtTaskRunner::post_to_main(std::function<void()> task) {
    if (context_) QMetaObject::invokeMethod(context_.data(), std::move(task), Qt::QueuedConnection);
}

}  // namespace zelvo::linux_host
