/*
 * Drives host start-up through the platform port in a fixed order: main window, permission
 * handler, icon check, tray, then the event loop. Any failure becomes a fatal text and exit code
 * 1.
 */
#include "core/startup.h"

#include "core/app_config.h"
#include "core/lifecycle/tray_menu.h"
#include "core/ports/host_platform.h"

namespace zelvo::core {

std::string fatal_run_text(std::string_view description) {
    std::string text(kFatalRunError);
    text += ": ";
    text += description;
    return text;
}

int run_host(ports::HostPlatform& platform, const std::function<void(std::string_view)>& fatal) {
    const auto fail = [&](std::string_view text) {
        fatal(text);
        return 1;
    };
    if (auto made = platform.create_main_window(main_window_config()); !made)
        return fail(fatal_run_text(made.error()));

    // Setup step: permissions before the page can ask for any, then the tray.
    if (auto granted = platform.install_permission_handler(); !granted)
        return fail(fatal_run_text(granted.error()));
    // A missing icon has no error text of its own, so kFatalNoIcon reaches fatal without the
    // run-error prefix.
    if (!platform.has_app_icon()) return fail(kFatalNoIcon);
    if (auto tray = platform.create_tray(kTrayId, kTrayTooltip, tray_menu()); !tray)
        return fail(fatal_run_text(tray.error()));

    auto code = platform.run_event_loop();
    // A failing event loop also takes the fatal path; otherwise its exit code is passed through
    // unchanged.
    if (!code) return fail(fatal_run_text(code.error()));
    return code.value();
}

}  // namespace zelvo::core
