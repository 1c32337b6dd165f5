#pragma once
// The Win32 application shell: the main window, the tray icon with its menu, the event
// loop and the exit. The web view that fills the main window is attached separately
// (see README: the WebView2 glue is not part of the cross build).

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/lifecycle/main_window.h"
#include "core/lifecycle/tray_menu.h"
#include "core/ports/host_platform.h"
#include "core/ports/window_shell.h"

namespace zelvo::windows_host {

/// The message the tray icon sends to the tray window.
inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;

class WinShell final : public ports::HostPlatform, public ports::WindowShell {
public:
    /// What the shell reports to the core; all of it runs on the shell's thread.
    struct Handlers {
        std::function<core::CloseDecision()> close_requested;
        std::function<void(const core::TrayPointerEvent&)> tray_pointer;
        std::function<void(std::string_view id)> menu_picked;
    };

    /// `icon` is the application's icon, for the window and the tray; null when the
    /// build has none.
    explicit WinShell(HICON icon);
    ~WinShell() override;
    WinShell(const WinShell&) = delete;
    WinShell& operator=(const WinShell&) = delete;

    void connect(Handlers handlers) { handlers_ = std::move(handlers); }

    core::Status create_main_window(const core::WindowConfig& config) override;
    /// Permission requests are the web view's; the shell itself raises none.
    core::Status install_permission_handler() override;
    bool has_app_icon() const override { return icon_ != nullptr; }
    core::Status create_tray(std::string_view id, std::string_view tooltip,
                             std::span<const core::TrayMenuItem> menu) override;
    core::Result<int> run_event_loop() override;

    ports::Window* find_window(std::string_view label) override;
    bool request_exit(int code) override;
    [[noreturn]] void exit_now(int code) override;

    HWND main_window() const { return main_; }
    HWND tray_window() const { return tray_; }
    HMENU tray_menu() const { return menu_; }
    /// The menu command that picks the item with `id`; 0 when there is none.
    UINT menu_command(std::string_view id) const;

private:
    class MainWindow;
    static LRESULT CALLBACK main_proc(HWND window, UINT message, WPARAM w, LPARAM l);
    static LRESULT CALLBACK tray_proc(HWND window, UINT message, WPARAM w, LPARAM l);
    void on_tray_message(LPARAM l);
    void show_menu();
    void remove_tray();

    HICON icon_;
    HWND main_ = nullptr;
    HWND tray_ = nullptr;
    HMENU menu_ = nullptr;
    bool tray_added_ = false;
    std::string label_;
    SIZE min_inner_{0, 0};
    std::vector<std::string> menu_ids_;  // by command - 1
    std::unique_ptr<MainWindow> window_;
    Handlers handlers_;
};

}  // namespace zelvo::windows_host
