#pragma once
// The page's notifications on the desktop, through the freedesktop notification service.

#include <QObject>
#include <QString>
#include <QWebEngineNotification>
#include <functional>
#include <map>
#include <memory>

namespace zelvo::linux_host {

/// Presents the web profile's notifications with `org.freedesktop.Notifications` on the
/// session bus: the application's name and icon, the page's title and text, and one
/// notification per tag (a newer one replaces the one on screen). Activating it shows
/// the main window and runs the page's click handler. Without a bus or a service the
/// notifications are dropped and nothing else happens. Every call is asynchronous, so a
/// slow or hung service never holds the window.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    /// `activate` brings the main window forward.
    explicit DesktopNotifications(std::function<void()> activate, QObject* parent = nullptr);
    ~DesktopNotifications() override;

    /// The profile's presenter: takes one notification of the page.
    void present(std::unique_ptr<QWebEngineNotification> notification);

private Q_SLOTS:
    void on_action_invoked(uint id, const QString& action);
    void on_closed(uint id, uint reason);

private:
    void shown(uint id, std::unique_ptr<QWebEngineNotification> notification);
    void close_on_desktop(uint id);

    std::function<void()> activate_;
    bool connected_ = false;
    /// Whether the service reads the body as markup, so the text must be escaped.
    bool body_markup_ = false;
    /// The page's notifications on screen, by the service's id.
    std::map<uint, std::unique_ptr<QWebEngineNotification>> on_screen_;
    /// The service's id of the notification shown for each tag.
    std::map<QString, uint> by_tag_;
};

}  // namespace zelvo::linux_host
