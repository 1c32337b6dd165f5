#pragma once
// The tray icon's menu and what its picks and pointer events do.

#include <span>
#include <string_view>

namespace zelvo::ports {
class WindowShell;
}

namespace zelvo::core {

class MainWindowLifecycle;

namespace bridge {
class EventSink;
}

inline constexpr std::string_view kTrayId = "zelvo-main";
inline constexpr std::string_view kTrayTooltip = "Зельво";
inline constexpr std::string_view kPresenceStatusEvent = "zelvo://presence-status";

/// One menu row; an empty id is a separator.
struct TrayMenuItem {
    std::string_view id;
    std::string_view label;
    [[nodiscard]] bool separator() const { return id.empty(); }
};

/// The menu, top to bottom.
std::span<const TrayMenuItem> tray_menu();

enum class PointerButton { Left, Right, Middle };
enum class PointerKind { Click, DoubleClick, Enter, Move, Leave };
enum class ButtonState { Down, Up };

/// A pointer event on the tray icon, as the platform reports it.
struct TrayPointerEvent {
    PointerKind kind;
    PointerButton button = PointerButton::Left;
    ButtonState state = ButtonState::Up;
};

/// Turns tray events into window and page actions.
class TrayController {
public:
    TrayController(ports::WindowShell& shell, bridge::EventSink& events, MainWindowLifecycle& lifecycle)
        : shell_(shell), events_(events), lifecycle_(lifecycle) {}

    /// Only the release of a left click shows the window; the right button opens the
    /// menu by itself and everything else is ignored.
    void on_pointer(const TrayPointerEvent& event);

    /// A picked menu item, by id; unknown ids do nothing.
    void on_menu(std::string_view id);

private:
    ports::WindowShell& shell_;
    bridge::EventSink& events_;
    MainWindowLifecycle& lifecycle_;
};

}  // namespace zelvo::core
