#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <functional>
#include <memory>

namespace zelvo::linux_host {

/// One client per user: the first start listens on a local socket, and a later start
/// asks it to bring its window to the front instead of opening a second client on the
/// same profile.
class SingleInstance {
public:
    /// The socket and lock of this user's client, in the user's runtime folder.
    explicit SingleInstance(const QString& identifier);
    ~SingleInstance();

    /// True when a running client took the request to show its window; this process
    /// should then end. False when this process is the first: it now listens, and
    /// `on_show` runs for each later start.
    bool hand_over_or_listen(std::function<void()> on_show);

private:
    bool ask_running_to_show() const;

    QString socket_path_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace zelvo::linux_host
