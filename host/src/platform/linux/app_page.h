#pragma once

#include <QWebEnginePage>

namespace zelvo::linux_host {

/// The main window's page: it never leaves the application's origin, hands web links to
/// the system browser and grants the application's origin its permission requests.
class AppPage : public QWebEnginePage {
    Q_OBJECT
public:
    AppPage(QWebEngineProfile* profile, QObject* parent);

    /// Grants the application's origin every permission from now on, notifications
    /// ahead of any request.
    void install_permission_handler();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    void on_permission_requested(const QUrl& origin, Feature feature);
};

}  // namespace zelvo::linux_host
