#pragma once
// The capture commands of the bridge.

#include "core/bridge/dispatcher.h"
#include "core/capture/window_marking.h"
#include "core/ports/capture.h"

namespace zelvo::core::capture {

/// What the commands work with; everything must outlive the dispatcher's use.
struct CapturePlatform {
    ports::Monitors& monitors;
    ports::Windows& windows;
    /// The main thread's title access.
    ports::WindowTitles& titles;
    RestoreScheduler restore;
};

/// Registers `list_capture_sources`, `mark_capture_window` and `unmark_capture_window`.
/// The marking commands fail before any work when `id` is not an unsigned 32-bit number.
void register_capture_commands(bridge::CommandDispatcher& commands, CapturePlatform& platform);

}  // namespace zelvo::core::capture
