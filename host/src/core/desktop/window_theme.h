#pragma once
// The window's own background before the page paints: the colour of the interface's
// theme, remembered between runs so the first frame already has it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace zelvo::core {

namespace bridge {
class CommandDispatcher;
}

enum class WindowTheme { Light, Dark };

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// The page background of the theme (the palette's `--body-bg`).
Rgb theme_background(WindowTheme theme);

/// "dark" or "light", as the interface names its themes.
std::string_view theme_name(WindowTheme theme);

/// The theme a stored or sent name stands for; surrounding white space is ignored.
std::optional<WindowTheme> parse_window_theme(std::string_view text);

/// The theme of a run that has none remembered: the interface's own default.
inline constexpr WindowTheme kDefaultWindowTheme = WindowTheme::Light;

/// Command name with which the page reports its theme.
inline constexpr std::string_view kSetWindowThemeCommand = "set_window_theme";

/// Registers `set_window_theme` (`{"mode": "dark" | "light"}`); a valid mode goes to
/// `apply`, anything else fails without calling it.
void register_window_theme_command(bridge::CommandDispatcher& commands,
                                   std::function<void(WindowTheme)> apply);

}  // namespace zelvo::core
