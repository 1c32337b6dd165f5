#include "core/lifecycle/main_window.h"

#include <nlohmann/json.hpp>

#include "core/app_config.h"
#include "core/bridge/bridge.h"
#include "core/ports/window_shell.h"

namespace zelvo::core {

void show_main_window(ports::WindowShell& shell) {
    ports::Window* window = shell.find_window(main_window_config().label);
    if (!window) return;
    (void)window->show();
    (void)window->unminimize();
    (void)window->focus();
}

CloseDecision MainWindowLifecycle::on_close_request() {
    if (quitting_) return CloseDecision::Accept;
    // The page leaves the voice call before the window goes; a failed emit changes nothing.
    (void)events_.emit(kWindowClosingEvent, nullptr);
    if (ports::Window* window = shell_.find_window(main_window_config().label)) (void)window->hide();
    return CloseDecision::Ignore;
}

void MainWindowLifecycle::quit() {
    quitting_ = true;
    if (!shell_.request_exit(0)) shell_.exit_now(0);
}

}  // namespace zelvo::core
