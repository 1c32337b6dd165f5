#pragma once
// The Linux back-end: Qt Widgets window, Qt WebEngine view, QSystemTrayIcon.

#include <QApplication>
#include <QSystemTrayIcon>
#include <QWebEngineProfile>
#include <memory>

#include "core/desktop/window_theme.h"
#include "core/ports/host_platform.h"
#include "core/ports/web_view.h"
#include "core/ports/window_shell.h"
#include "platform/linux/app_page.h"
#include "platform/linux/desktop_notifications.h"
#include "platform/linux/main_window.h"
#include "platform/linux/scheme_handler.h"

namespace zelvo::core {
class MainWindowLifecycle;
class TrayController;
}  // namespace zelvo::core

namespace zelvo::linux_host {

class QtPlatform : public ports::HostPlatform, public ports::WindowShell, public ports::WebView {
public:
    explicit QtPlatform(QApplication& app);
    ~QtPlatform() override;

    /// Hands the platform the core's parts it reports to; call before run_host.
    void connect_core(BridgeEndpoint bridge, core::MainWindowLifecycle& lifecycle,
                      core::TrayController& tray);

    // HostPlatform
    core::Status create_main_window(const core::WindowConfig& config) override;
    core::Status install_permission_handler() override;
    bool has_app_icon() const override;
    core::Status create_tray(std::string_view id, std::string_view tooltip,
                             std::span<const core::TrayMenuItem> menu) override;
    core::Result<int> run_event_loop() override;

    // WindowShell
    ports::Window* find_window(std::string_view label) override;
    bool request_exit(int code) override;
    [[noreturn]] void exit_now(int code) override;

    // WebView
    bool evaluate(std::string script) override;

    /// The interface's theme: the window's background from now on and at the next start.
    void apply_window_theme(core::WindowTheme theme);

private:
    QApplication& app_;
    BridgeEndpoint bridge_;
    core::MainWindowLifecycle* lifecycle_ = nullptr;
    core::TrayController* tray_controller_ = nullptr;
    std::string window_label_;
    // Destroyed in reverse order: tray, window (with its page), the profile, then the
    // presenter the profile hands its notifications to.
    std::unique_ptr<DesktopNotifications> notifications_;
    std::unique_ptr<QWebEngineProfile> profile_;
    std::unique_ptr<MainWindow> window_;
    AppPage* page_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> tray_;

    void paint_background(core::WindowTheme theme);
};

}  // namespace zelvo::linux_host
