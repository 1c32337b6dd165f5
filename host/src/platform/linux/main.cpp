// zelvo-client on Linux: a Qt Widgets window around a Qt WebEngine view, with a tray icon.

#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <functional>

#include "core/app_config.h"
#include "core/desktop/window_theme.h"
#include "core/host.h"
#include "core/lifecycle/main_window.h"
#include "platform/linux/capture/qt_monitors.h"
#include "platform/linux/capture/x11_titles.h"
#include "platform/linux/capture/x11_windows.h"
#include "platform/linux/engine_settings.h"
#include "platform/linux/proc_snapshot.h"
#include "platform/linux/qt_platform.h"
#include "platform/linux/qt_text.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/translations.h"
#include "platform/linux/update/update_service.h"

int main(int argc, char** argv) {
    using namespace zelvo;

    // Chromium's sandbox cannot run as root; normal users keep it.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The same arguments the Windows engine gets. In Qt WebEngine 6.4 (Chromium 102)
    // none of them changes anything: the three disabled feature names exist only in
    // Edge, and the two auto-select switches steer Chrome's capture picker, which Qt
    // does not have (it takes the whole primary screen itself). They are passed so a
    // newer engine that knows them behaves like the Windows one. Then the engine's
    // settings for this host, then switches already in the environment (the media
    // tests' fake devices).
    linux_host::apply_engine_settings();

    linux_host::register_app_scheme();
    QApplication app(argc, argv);
    linux_host::engine_settings_applied();
    const auto& identity = core::app_identity();
    app.setApplicationName(linux_host::qstr(identity.executable));
    app.setApplicationDisplayName(linux_host::qstr(identity.product_name));
    app.setApplicationVersion(linux_host::qstr(identity.version));
    app.setDesktopFileName(linux_host::qstr(identity.identifier));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/zelvo-%1.png").arg(size), QSize(size, size));
    app.setWindowIcon(icon);
    linux_host::install_translations(app);

    // A second start shows the running client's window (also when it was closed to the
    // tray) and ends, before it builds a web engine of its own on the same profile.
    // Requests are answered only once the event loop runs, by then the window exists.
    linux_host::SingleInstance instance(linux_host::qstr(identity.identifier));
    std::function<void()> show_window;
    if (instance.hand_over_or_listen([&show_window] {
            if (show_window) show_window();
        }))
        return 0;

    linux_host::QtPlatform platform(app);
    linux_host::ProcSnapshot processes;
    // After QApplication: the X11 parts take over Xlib's error handler from Qt's.
    linux_host::capture::QtMonitors monitors;
    linux_host::capture::X11Windows windows;
    auto titles = linux_host::capture::X11WindowTitles::open();
    linux_host::update::UpdateService updates(linux_host::update::ServiceSettings::defaults(), &app);
    core::Host host({platform, platform, platform, processes,
                     core::capture::CapturePlatform{monitors, windows, *titles,
                                                    core::capture::system_restore_scheduler(
                                                        &linux_host::capture::X11WindowTitles::open)},
                     updates});
    show_window = [&platform] { core::show_main_window(platform); };
    platform.connect_core([&host](std::string_view origin,
                                  std::string_view request) { return host.handle_request(origin, request); },
                          host.lifecycle(), host.tray());
    core::register_window_theme_command(host.bridge().commands(), [&platform](core::WindowTheme theme) {
        platform.apply_window_theme(theme);
    });

    return host.run([](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    });
}
