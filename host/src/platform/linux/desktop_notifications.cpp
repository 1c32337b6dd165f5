#include "platform/linux/desktop_notifications.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QIcon>
#include <QImage>
#include <QStringList>
#include <QVariantMap>

namespace zelvo::linux_host {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
/// The action a click on the notification's body invokes.
const QString kDefaultAction = QStringLiteral("default");

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

/// The application's icon as the notification service's raw image hint (iiibiiay: width, height,
/// row stride, alpha, bits per sample, channels, RGBA bytes), for a client run from a
/// build folder, whose icon no icon theme knows.
QDBusArgument icon_image(const QIcon& icon) {
    const QImage image = icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_RGBA8888);
    QDBusArgument argument;
    argument.beginStructure();
    argument << image.width() << image.height() << static_cast<int>(image.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(image.constBits()),
                           static_cast<qsizetype>(image.sizeInBytes()));
    argument.endStructure();
    return argument;
}

}  // namespace

DesktopNotifications::DesktopNotifications(std::function<void()> activate, QObject* parent)
    : QObject(parent), activate_(std::move(activate)) {
    auto bus = QDBusConnection::sessionBus();
    connected_ = bus.isConnected();
    if (!connected_) return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(on_action_invoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(on_closed(uint, uint)));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QStringList> reply = *w;
        body_markup_ = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
        w->deleteLater();
    });
}

DesktopNotifications::~DesktopNotifications() {
    // What this run showed goes with it: its click handlers end with the page.
    for (const auto& [id, notification] : on_screen_) close_on_desktop(id);
}

void DesktopNotifications::present(std::unique_ptr<QWebEngineNotification> notification) {
    if (!connected_ || !notification) return;
    const QString tag = notification->tag();
    const auto shown_for_tag = tag.isEmpty() ? by_tag_.end() : by_tag_.find(tag);
    const uint replaces = shown_for_tag == by_tag_.end() ? 0 : shown_for_tag->second;

    const QString identifier = QGuiApplication::desktopFileName();
    QVariantMap hints{{QStringLiteral("desktop-entry"), identifier}};
    const bool themed = QIcon::hasThemeIcon(identifier);
    if (!themed)
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(icon_image(qApp->windowIcon())));
    // Message texts are other people's words: never markup.
    const QString body = body_markup_ ? notification->message().toHtmlEscaped() : notification->message();

    QDBusMessage notify = call(QStringLiteral("Notify"));
    notify << QGuiApplication::applicationDisplayName() << replaces << (themed ? identifier : QString())
           << notification->title() << body << QStringList{kDefaultAction, QStringLiteral("Открыть")} << hints
           << -1;

    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify), this);
    auto* page = notification.release();
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, page](QDBusPendingCallWatcher* w) {
        std::unique_ptr<QWebEngineNotification> owned(page);
        const QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        // No service on the bus, or it refused: the notification is not shown.
        if (!reply.isError()) shown(reply.value(), std::move(owned));
    });
}

void DesktopNotifications::shown(uint id, std::unique_ptr<QWebEngineNotification> notification) {
    const QString tag = notification->tag();
    if (!tag.isEmpty()) {
        const auto previous = by_tag_.find(tag);
        // The older notification of this tag was replaced on screen; its page object goes.
        if (previous != by_tag_.end() && previous->second != id) on_screen_.erase(previous->second);
        by_tag_[tag] = id;
    }
    // The page closes it itself (after a click, for one): it goes from the desktop too.
    connect(notification.get(), &QWebEngineNotification::closed, this, [this, id] {
        const auto it = on_screen_.find(id);
        if (it == on_screen_.end()) return;
        close_on_desktop(id);
        std::erase_if(by_tag_, [id](const auto& entry) { return entry.second == id; });
        it->second.release()->deleteLater();
        on_screen_.erase(it);
    });
    notification->show();
    on_screen_[id] = std::move(notification);
}

void DesktopNotifications::close_on_desktop(uint id) {
    QDBusMessage close = call(QStringLiteral("CloseNotification"));
    close << id;
    QDBusConnection::sessionBus().asyncCall(close);
}

void DesktopNotifications::on_action_invoked(uint id, const QString&) {
    const auto it = on_screen_.find(id);
    if (it == on_screen_.end()) return;
    if (activate_) activate_();
    // The page's handler may close the notification, which removes it from the map.
    it->second->click();
}

void DesktopNotifications::on_closed(uint id, uint) {
    const auto it = on_screen_.find(id);
    if (it == on_screen_.end()) return;
    std::erase_if(by_tag_, [id](const auto& entry) { return entry.second == id; });
    auto notification = std::move(it->second);
    on_screen_.erase(it);
    // Tell the page it is gone; the object itself must outlive this signal's delivery.
    notification->close();
    notification.release()->deleteLater();
}

}  // namespace zelvo::linux_host
