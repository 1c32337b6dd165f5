#pragma once
// The host's start-up routine: window, setup step, event loop, and the fatal texts.

#include <functional>
#include <string>
#include <string_view>

namespace zelvo::ports {
class HostPlatform;
}

namespace zelvo::core {

/// Start-up failures end the process with one of these texts.
inline constexpr std::string_view kFatalRunError = "error while running Zelvo client";
inline constexpr std::string_view kFatalNoIcon = "window icon is configured";

/// "error while running Zelvo client: <description>".
std::string fatal_run_text(std::string_view description);

/// Creates the main window, runs the setup step (permission handler, then the tray) and
/// the event loop. Answers the process's exit code; on a start-up failure `fatal`
/// receives the fatal text and the answer is 1.
int run_host(ports::HostPlatform& platform, const std::function<void(std::string_view)>& fatal);

}  // namespace zelvo::core
