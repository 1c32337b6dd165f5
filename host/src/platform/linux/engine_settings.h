#pragma once
// How the web engine is set up for this client: one page from one origin, mostly text,
// started often and left running for hours. Everything here must be in place before the
// QApplication exists: Qt and the engine read it once, at their start.

#include <string>
#include <string_view>

namespace zelvo::linux_host {

/// The engine's switches, in the order the engine reads them: the window's browser
/// arguments (the same the Windows host passes), this host's own, then those the
/// environment set (`from_environment`, e.g. a test's fake devices), which may add to or
/// override ours. The engine keeps only the last `--disable-features` list, so every
/// such list is merged into one. `gpu` false adds the software-rendering switch;
/// `processors` (0 when unknown) sets how many threads draw the page's tiles.
std::string engine_switches(std::string_view browser_args, std::string_view from_environment, bool gpu,
                            unsigned processors);

/// Applies the settings before the QApplication exists: the engine's switches (appended
/// to what QTWEBENGINE_CHROMIUM_FLAGS already holds) and, unless ZELVO_GPU=1, software
/// rendering for Qt as well. Values the environment already set are kept.
void apply_engine_settings();

/// Called once the QApplication exists: takes back what only this process's start
/// needed, so programs the client starts (the browser for a link, an installer) do not
/// inherit it.
void engine_settings_applied();

}  // namespace zelvo::linux_host
