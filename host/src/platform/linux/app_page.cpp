#include "platform/linux/app_page.h"

#include <QDesktopServices>
#include <QWebEngineSettings>

#include "core/bridge/protocol.h"
#include "core/web_policy.h"
#include "platform/linux/qt_text.h"

namespace zelvo::linux_host {

namespace {

/// Follows one navigation decision; true when the web view should load the URL.
bool follow(const QUrl& url, bool main_frame) {
    switch (core::decide_navigation(url.scheme().toStdString(), origin_of(url), main_frame)) {
        case core::NavigationAction::Allow:
            return true;
        case core::NavigationAction::OpenExternally:
            QDesktopServices::openUrl(url);
            return false;
        case core::NavigationAction::Refuse:
            return false;
    }
    return false;
}

/// Stands in for a new window the page asked for (`target="_blank"`, window.open):
/// its first navigation goes to the system browser and the page goes away.
class ExternalLinkPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        follow(url, true);
        deleteLater();
        return false;
    }
};

}  // namespace

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    auto* s = settings();
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
}

void AppPage::install_permission_handler() {
    const QUrl own(qstr(core::bridge::kAppOrigin));
    setFeaturePermission(own, Notifications, PermissionGrantedByUser);
    connect(this, &QWebEnginePage::featurePermissionRequested, this, &AppPage::on_permission_requested);
}

void AppPage::on_permission_requested(const QUrl& origin, Feature feature) {
    // Without a prompt of its own, the engine's default for other origins is "no".
    const bool grant = core::grants_permissions(origin_of(origin));
    setFeaturePermission(origin, feature, grant ? PermissionGrantedByUser : PermissionDeniedByUser);
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool main_frame) {
    return follow(url, main_frame);
}

QWebEnginePage* AppPage::createWindow(WebWindowType) { return new ExternalLinkPage(profile(), this); }

}  // namespace zelvo::linux_host
