#pragma once
// The main window's life: closing hides it to the tray, only quitting ends the process.

#include <string_view>

namespace zelvo::ports {
class WindowShell;
}

namespace zelvo::core {

namespace bridge {
class EventSink;
}

inline constexpr std::string_view kWindowClosingEvent = "zelvo://window-closing";

/// Shows the main window, un-minimizes it and gives it the focus, in this order; each
/// step's failure is ignored. Nothing happens when there is no main window.
void show_main_window(ports::WindowShell& shell);

enum class CloseDecision { Accept, Ignore };

class MainWindowLifecycle {
public:
    MainWindowLifecycle(ports::WindowShell& shell, bridge::EventSink& events)
        : shell_(shell), events_(events) {}

    /// A close request of the main window (close button, Alt+F4, taskbar). Outside a
    /// quit: tell the page, hide the window and keep it alive. During a quit the close
    /// goes through.
    CloseDecision on_close_request();

    /// Ends the application with exit code 0. If the event loop cannot take the
    /// request, the process ends here.
    void quit();

    [[nodiscard]] bool quitting() const { return quitting_; }

private:
    ports::WindowShell& shell_;
    bridge::EventSink& events_;
    bool quitting_ = false;
};

}  // namespace zelvo::core
