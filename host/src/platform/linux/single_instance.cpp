#include "platform/linux/single_instance.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace zelvo::linux_host {

namespace {

constexpr char kShowRequest[] = "show\n";
constexpr char kShownAnswer[] = "shown\n";
constexpr int kWaitMs = 3000;

/// The user's runtime folder; without one, a folder of the temporary one named by user.
QString runtime_folder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!folder.isEmpty()) return folder;
    folder = QDir::tempPath() + QStringLiteral("/zelvo-client-%1").arg(::getuid());
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

SingleInstance::SingleInstance(const QString& identifier)
    : socket_path_(runtime_folder() + QLatin1Char('/') + identifier + QStringLiteral(".socket")),
      lock_(socket_path_ + QStringLiteral(".lock")) {
    // A client that died keeps its lock file; its process is gone, so the lock is free.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

bool SingleInstance::ask_running_to_show() const {
    QLocalSocket socket;
    socket.connectToServer(socket_path_);
    if (!socket.waitForConnected(kWaitMs)) return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(kWaitMs)) return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(kWaitMs)) return false;
    return socket.readLine() == kShownAnswer;
}

bool SingleInstance::hand_over_or_listen(std::function<void()> on_show) {
    // The lock decides which start becomes the client. A client that has only just
    // started may not listen yet: the later start asks again for a while.
    // A client that is quitting no longer answers; once it is gone its lock is free, and
    // this start becomes the client.
    bool locked = lock_.tryLock(0);
    for (int attempt = 0; !locked && attempt < 50; ++attempt) {
        if (ask_running_to_show()) return true;
        QThread::msleep(100);
        locked = lock_.tryLock(0);
    }
    if (!locked) return false;  // the client holding the lock does not answer: start anyway

    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socket_path_);          // left behind by a client that died
    if (!server_->listen(socket_path_)) return false;  // starts anyway, as before
    // A quitting client must not take a start over: the window it would show is going.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, server_.get(),
                     [this] { server_->close(); });
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this, on_show] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, on_show] {
                if (!socket->canReadLine()) return;
                if (socket->readLine(64) == kShowRequest) {
                    on_show();
                    socket->write(kShownAnswer);
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    });
    return false;
}

}  // namespace zelvo::linux_host
