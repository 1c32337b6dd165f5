#pragma once
// Putting the capture marker into a window's title for the moment of a capture request,
// so the web view picks that window, and taking it out again.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/ports/capture.h"

namespace zelvo::core::capture {

/// The text the web view looks for in a window title.
inline constexpr std::string_view kCaptureMarker = "zlvo7f-share";
/// How long a window may take to accept a new title.
inline constexpr std::chrono::milliseconds kTitleWriteTimeout{500};
/// After this long a marked title is restored even when nobody unmarks it.
inline constexpr std::chrono::milliseconds kRestoreDelay{10'000};

/// A window's title as the marking commands read it: as through a zero-terminated
/// buffer of 1,024 UTF-16 units, decoded to UTF-8 with every unpaired surrogate read as
/// U+FFFD.
///
/// Titles of up to 1,023 units fit that buffer. A longer one is read whole instead of
/// being cut at the buffer's end: a cut title would be written
/// back with the marker and, on unmarking or the timed restore, come back without its
/// tail, so the user would lose title text for good. Read whole, the marked title is
/// the full title, a space and the marker, and the restore gives back exactly the
/// original.
std::string read_window_title(ports::WindowTitles& titles, std::uint32_t id);

/// UTF-16 units to UTF-8, unpaired surrogates as U+FFFD.
std::string utf8_from_utf16(std::u16string_view units);
/// UTF-8 to UTF-16 units, invalid sequences as U+FFFD.
std::u16string utf16_from_utf8(std::string_view utf8);

/// What marking needs beside the window titles: a way to reach the titles from another
/// thread, a way to wait, and a way to start a thread nobody joins. Replaced in tests.
struct RestoreScheduler {
    /// Opens a title access of its own for the restore thread.
    std::function<std::unique_ptr<ports::WindowTitles>()> open_titles;
    std::function<void(std::chrono::milliseconds)> sleep;
    /// Runs `task` on a new detached thread.
    std::function<void(std::function<void()> task)> start_detached;
};

/// The real thing: std::this_thread::sleep_for and a detached std::thread.
RestoreScheduler system_restore_scheduler(std::function<std::unique_ptr<ports::WindowTitles>()> open_titles);

/// Appends " zlvo7f-share" to the title; true when the title now carries the marker.
/// An already marked title is left alone. A successful mark schedules the restore.
bool mark_capture_window(ports::WindowTitles& titles, const RestoreScheduler& scheduler, std::uint32_t id);

/// Removes every " zlvo7f-share", then every remaining "zlvo7f-share"; true when the
/// title no longer carries the marker. Nothing is written when there is no marker.
bool unmark_capture_window(ports::WindowTitles& titles, std::uint32_t id);

}  // namespace zelvo::core::capture
