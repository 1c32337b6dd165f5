/*
 * Holds the tray menu table and turns tray picks and pointer events into showing the main window,
 * quitting through the lifecycle, or a presence-status event to the page followed by showing the
 * window.
 */
#include "core/lifecycle/tray_menu.h"

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "core/bridge/bridge.h"
#include "core/lifecycle/main_window.h"

namespace zelvo::core {

std::span<const TrayMenuItem> tray_menu() {
    // A static array, so the returned span stays valid; these ids are the ones on_menu checks.
    static constexpr std::array<TrayMenuItem, 8> kMenu{{
        {"show", "Показать Зельво"},
        {"", ""},
        {"status_online", "Статус: онлайн"},
        {"status_idle", "Статус: отошел"},
        {"status_dnd", "Статус: не беспокоить"},
        {"status_offline", "Статус: невидимый"},
        {"", ""},
        {"quit", "Выход"},
    }};
    return kMenu;
}

void TrayController::on_pointer(const TrayPointerEvent& event) {
    // All three conditions must hold; a press, a double click or another button does nothing.
    if (event.kind == PointerKind::Click && event.button == PointerButton::Left &&
        event.state == ButtonState::Up)
        show_main_window(shell_);
}

void TrayController::on_menu(std::string_view id) {
    constexpr std::string_view kStatusPrefix = "status_";
    if (id == "show") {
        show_main_window(shell_);
    } else if (id == "quit") {
        lifecycle_.quit();
    } else if (id.starts_with(kStatusPrefix)) {
        // "status_dnd" gives "dnd"; any other suffix returns before the page is told or the window
        // shown.
        const auto status = id.substr(kStatusPrefix.size());
        if (status != "online" && status != "idle" && status != "dnd" && status != "offline") return;
        // The window is shown even when the page could not be told.
        (void)events_.emit(kPresenceStatusEvent, nlohmann::ordered_json(std::string(status)));
        show_main_window(shell_);
    }
}

}  // namespace zelvo::core
