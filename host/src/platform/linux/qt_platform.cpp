/*
 * QtPlatform carries out the core's window, tray and script ports on Qt. connect_core must run
 * first: create_main_window and create_tray refuse without the lifecycle and tray controller it
 * stores. create_main_window builds the web profile (storage folder, app scheme handler, desktop
 * notifications, downloads), the window and the page, then loads the app's page. paint_background
 * and apply_window_theme colour the window and keep the theme in a file that the next start reads
 * for its first frame. The event loop and exit requests go through the QApplication given to the
 * constructor.
 */
#include "platform/linux/qt_platform.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPalette>
#include <QSaveFile>
#include <QWebEngineDownloadRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cstdlib>

#include "core/app_config.h"
#include "core/bridge/protocol.h"
#include "core/embedded_assets.h"
#include "core/lifecycle/main_window.h"
#include "core/lifecycle/tray_menu.h"
#include "platform/linux/downloads.h"
#include "platform/linux/qt_text.h"
#include "platform/linux/toast.h"

namespace zelvo::linux_host {

namespace {

/// Per-user data folder of the web view: local storage survives restarts and releases.
QString data_folder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // The base-directory default when the variable is unset or empty, giving for example
    // ~/.local/share/<identifier>.
    if (base.isEmpty()) base = QDir::homePath() + "/.local/share";
    return base + "/" + qstr(core::app_identity().identifier);
}

/// Where the theme of the last run is kept for the first frame of the next.
QString window_theme_file() { return data_folder() + QStringLiteral("/window-theme"); }

core::WindowTheme remembered_theme() {
    QFile file(window_theme_file());
    if (!file.open(QIODevice::ReadOnly)) return core::kDefaultWindowTheme;
    // At most 16 bytes are read; a missing or unparseable file gives the default theme, so a
    // damaged file only changes the first frame's colour.
    return core::parse_window_theme(file.read(16).toStdString()).value_or(core::kDefaultWindowTheme);
}

QWebEngineScript bridge_script() {
    QWebEngineScript script;
    script.setName(QStringLiteral("zelvo-bridge"));
    script.setSourceCode(qstr(core::bridge::page_script()));
    // Injected at document creation in the main world of the top frame only, so the bridge is in
    // place before any of the page's own scripts run.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

}  // namespace

QtPlatform::QtPlatform(QApplication& app) : app_(app) {
    // Hiding the window to the tray must not end the application.
    app_.setQuitOnLastWindowClosed(false);
}

QtPlatform::~QtPlatform() = default;

void QtPlatform::connect_core(BridgeEndpoint bridge, core::MainWindowLifecycle& lifecycle,
                              core::TrayController& tray) {
    bridge_ = std::move(bridge);
    lifecycle_ = &lifecycle;
    tray_controller_ = &tray;
}

core::Status QtPlatform::create_main_window(const core::WindowConfig& config) {
    // The window's close handler calls lifecycle_, so a window cannot be made before connect_core.
    if (!lifecycle_) return core::Error{"the window has no lifecycle to report to"};
    window_label_ = config.label;

    // A profile with a storage name keeps its data on disk, under the folders set next.
    profile_ = std::make_unique<QWebEngineProfile>(qstr(core::app_identity().identifier));
    profile_->setPersistentStoragePath(data_folder());
    profile_->setCachePath(data_folder() + "/cache");
    // The handler has the profile as its QObject parent and is deleted with it.
    profile_->installUrlSchemeHandler(
        kScheme, new SchemeHandler(core::AssetTable(core::embedded_files()), bridge_, profile_.get()));
    // The page's notifications go to the desktop; activating one brings the window back.
    notifications_ = std::make_unique<DesktopNotifications>([this] { core::show_main_window(*this); });
    profile_->setNotificationPresenter(
        [presenter = notifications_.get()](std::unique_ptr<QWebEngineNotification> notification) {
            presenter->present(std::move(notification));
        });

    // Each close request is decided anew by the lifecycle.
    window_ = std::make_unique<MainWindow>([this] { return lifecycle_->on_close_request(); });
    window_->setWindowTitle(qstr(config.title));
    window_->resize(config.width, config.height);
    window_->setMinimumSize(config.min_width, config.min_height);

    auto* view = new QWebEngineView(window_.get());
    // The page is parented to the view and the view to the window, so both go with window_.
    page_ = new AppPage(profile_.get(), view);
    page_->scripts().insert(bridge_script());
    view->setPage(page_);
    window_->setCentralWidget(view);
    // Painted before the load, so the first frame shows the last run's background colour.
    paint_background(remembered_theme());

    // The saver and its toast are children of the window and are deleted with it.
    auto* saver = new DownloadSaver(window_.get(), new Toast(window_.get()));
    QObject::connect(profile_.get(), &QWebEngineProfile::downloadRequested, saver,
                     [saver](QWebEngineDownloadRequest* download) { saver->on_requested(download); });
    // The URL is the app origin, a slash, then the configured page.
    page_->load(QUrl(qstr(core::bridge::kAppOrigin) + QLatin1Char('/') + qstr(config.page)));
    if (config.visible) window_->show();
    if (config.focus) window_->focus();
    return core::ok_status();
}

core::Status QtPlatform::install_permission_handler() {
    if (!page_) return core::Error{"no main window"};
    page_->install_permission_handler();
    return core::ok_status();
}

bool QtPlatform::has_app_icon() const { return !app_.windowIcon().isNull(); }

core::Status QtPlatform::create_tray(std::string_view id, std::string_view tooltip,
                                     std::span<const core::TrayMenuItem> menu) {
    if (!tray_controller_) return core::Error{"the tray has no controller to report to"};
    tray_ = std::make_unique<QSystemTrayIcon>(app_.windowIcon());
    tray_->setObjectName(qstr(id));
    tray_->setToolTip(qstr(tooltip));

    // The menu lives as long as the tray icon; QSystemTrayIcon does not own it.
    auto* context = new QMenu();
    QObject::connect(tray_.get(), &QObject::destroyed, context, &QObject::deleteLater);
    for (const auto& item : menu) {
        if (item.separator()) {
            context->addSeparator();
            continue;
        }
        QAction* action = context->addAction(qstr(item.label));
        // The lambda keeps its own copy of the id, independent of the menu span passed in.
        const std::string item_id(item.id);
        // With the menu as context, the connection ends when the menu is deleted.
        QObject::connect(action, &QAction::triggered, context,
                         [this, item_id] { tray_controller_->on_menu(item_id); });
    }
    tray_->setContextMenu(context);

    // Qt reports a left click as Trigger on both the StatusNotifier and the XEmbed tray;
    // the right button opens the menu by itself.
    QObject::connect(
        tray_.get(), &QSystemTrayIcon::activated, tray_.get(), [this](QSystemTrayIcon::ActivationReason r) {
            using core::ButtonState;
            using core::PointerButton;
            using core::PointerKind;
            // Each activation reason maps to one core pointer event; Unknown is dropped.
            switch (r) {
                case QSystemTrayIcon::Trigger:
                    tray_controller_->on_pointer({PointerKind::Click, PointerButton::Left, ButtonState::Up});
                    break;
                case QSystemTrayIcon::DoubleClick:
                    tray_controller_->on_pointer(
                        {PointerKind::DoubleClick, PointerButton::Left, ButtonState::Up});
                    break;
                case QSystemTrayIcon::MiddleClick:
                    tray_controller_->on_pointer(
                        {PointerKind::Click, PointerButton::Middle, ButtonState::Up});
                    break;
                case QSystemTrayIcon::Context:
                    tray_controller_->on_pointer({PointerKind::Click, PointerButton::Right, ButtonState::Up});
                    break;
                case QSystemTrayIcon::Unknown:
                    break;
            }
        });
    tray_->show();
    return core::ok_status();
}

core::Result<int> QtPlatform::run_event_loop() { return app_.exec(); }

ports::Window* QtPlatform::find_window(std::string_view label) {
    // Only one window exists: an unknown label, or any label before create_main_window, gives
    // null.
    if (!window_ || label != window_label_) return nullptr;
    return window_.get();
}

bool QtPlatform::request_exit(int code) {
    // Without an application instance there is no loop to end, so failure is reported.
    if (!QCoreApplication::instance()) return false;
    // exit() ends the loop without closing windows first, unlike quit().
    QCoreApplication::exit(code);
    return true;
}

// std::exit does not unwind the stack, so local objects such as those in main are not destroyed.
void QtPlatform::exit_now(int code) { std::exit(code); }

void QtPlatform::paint_background(core::WindowTheme theme) {
    const auto rgb = core::theme_background(theme);
    const QColor color(rgb.r, rgb.g, rgb.b);
    // Either may still be null before create_main_window; only what exists is painted.
    if (page_) page_->setBackgroundColor(color);
    if (window_) {
        QPalette palette = window_->palette();
        palette.setColor(QPalette::Window, color);
        window_->setPalette(palette);
    }
}

void QtPlatform::apply_window_theme(core::WindowTheme theme) {
    paint_background(theme);
    // The data folder may not exist yet when the theme is saved.
    QDir().mkpath(data_folder());
    QSaveFile file(window_theme_file());
    if (!file.open(QIODevice::WriteOnly)) return;  // the next start is light at first, no more
    file.write(QByteArray::fromStdString(std::string(core::theme_name(theme))));
    // QSaveFile writes to a temporary file and renames it on commit, so an interrupted write
    // leaves the old theme, never half a name.
    file.commit();
}

bool QtPlatform::evaluate(std::string script) {
    // Scripts run only while the page is on the app's origin; after navigating elsewhere the call
    // returns false.
    if (!page_ || origin_of(page_->url()) != core::bridge::kAppOrigin) return false;
    page_->runJavaScript(QString::fromStdString(script), QWebEngineScript::MainWorld);
    return true;
}

}  // namespace zelvo::linux_host
