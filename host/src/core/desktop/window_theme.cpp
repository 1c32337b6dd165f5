/*
 * Maps the window theme to its background colour and name, parses theme names, and registers the
 * bridge command through which the page reports its theme. The command reads `mode`, parses it
 * with parse_window_theme and passes a valid theme to the caller's apply callback.
 */
#include "core/desktop/window_theme.h"

#include <string>
#include <utility>

#include "core/bridge/dispatcher.h"

namespace zelvo::core {

Rgb theme_background(WindowTheme theme) {
    return theme == WindowTheme::Dark ? Rgb{0x14, 0x14, 0x14} : Rgb{0xf3, 0xe6, 0xc6};
}

// Every value other than Dark is named "light".
std::string_view theme_name(WindowTheme theme) { return theme == WindowTheme::Dark ? "dark" : "light"; }

std::optional<WindowTheme> parse_window_theme(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::nullopt;
    // Trims both ends, so " dark\n" becomes "dark"; the last non-blank position exists because the
    // first one does.
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    if (text == "dark") return WindowTheme::Dark;
    if (text == "light") return WindowTheme::Light;
    return std::nullopt;
}

void register_window_theme_command(bridge::CommandDispatcher& commands,
                                   std::function<void(WindowTheme)> apply) {
    commands.add(
        std::string(kSetWindowThemeCommand),
        [apply = std::move(apply)](const nlohmann::ordered_json& args) -> Result<nlohmann::ordered_json> {
            const auto mode = args.find("mode");
            std::optional<WindowTheme> theme;
            // A missing or non-string `mode` leaves theme empty, like an unknown name, so all
            // three give the same error and `apply` is not called.
            if (mode != args.end() && mode->is_string())
                theme = parse_window_theme(mode->get_ref<const std::string&>());
            if (!theme) return Error{"`mode` must be \"dark\" or \"light\""};
            apply(*theme);
            // Success answers JSON null.
            return nlohmann::ordered_json(nullptr);
        });
}

}  // namespace zelvo::core
