// zelvo-client on Linux: Qt Widgets window around a Qt WebEngine view.

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMainWindow>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>

#include "core/app_config.h"
#include "core/embedded_assets.h"
#include "platform/linux/scheme_handler.h"

namespace {

QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

/// Per-user data folder of the web view: local storage survives restarts and releases.
QString data_folder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty()) base = QDir::homePath() + "/.local/share";
    return base + "/" + qstr(zelvo::core::app_identity().identifier);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zelvo;
    const auto& window_config = core::main_window_config();

    // Chromium's sandbox cannot run as root; normal users keep it.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(std::string(window_config.browser_args)));

    linux_host::register_app_scheme();
    QApplication app(argc, argv);
    app.setApplicationName(qstr(core::app_identity().executable));
    app.setApplicationDisplayName(qstr(core::app_identity().product_name));
    app.setApplicationVersion(qstr(core::app_identity().version));
    app.setWindowIcon(QIcon(":/zelvo.png"));
    if (app.windowIcon().isNull()) {
        std::fputs("window icon is configured\n", stderr);
        return 1;
    }

    QWebEngineProfile profile(qstr(core::app_identity().identifier));
    profile.setPersistentStoragePath(data_folder());
    profile.setCachePath(data_folder() + "/cache");
    profile.installUrlSchemeHandler(
        linux_host::kScheme,
        new linux_host::SchemeHandler(core::AssetTable(core::embedded_files()), &profile));

    QMainWindow window;
    window.setWindowTitle(qstr(window_config.title));
    window.resize(window_config.width, window_config.height);
    window.setMinimumSize(window_config.min_width, window_config.min_height);

    auto* view = new QWebEngineView(&window);
    auto* page = new QWebEnginePage(&profile, view);
    view->setPage(page);
    window.setCentralWidget(view);
    page->load(QUrl(QStringLiteral("zelvo://localhost/") + qstr(window_config.page)));
    window.show();

    return app.exec();
}
