/*
 * Marks a window for capture by appending a space and the marker to its title, and unmarks it by
 * erasing the marker again. Titles come from WindowTitles as UTF-16, are turned into UTF-8 for the
 * string work and back into UTF-16 for writing. A successful mark hands the RestoreScheduler a
 * task that sleeps kRestoreDelay, opens its own WindowTitles and unmarks, so the title comes back
 * even when no unmark arrives.
 */
#include "core/capture/window_marking.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <thread>

namespace zelvo::core::capture {

namespace {

// Builds a new string rather than erasing in place, and the search resumes after each removed
// match, so pieces joined by a removal are not searched again: erasing "ab" from "aabb" leaves
// "ab".
void erase_all(std::string& text, std::string_view what) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
        out.append(text, from, at - from);
        from = at + what.size();
    }
    out.append(text, from);
    text = std::move(out);
}

// Every title write goes through here, so a window that does not take the title within
// kTitleWriteTimeout counts as a failed write.
bool write_title(ports::WindowTitles& titles, std::uint32_t id, std::string_view title) {
    return titles.set_title(id, utf16_from_utf8(title), kTitleWriteTimeout);
}

}  // namespace

std::string utf8_from_utf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    const auto length = static_cast<std::int32_t>(units.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        // U16_NEXT moves i on by one or two units and returns a lone surrogate as it is, which the
        // next line replaces so the UTF-8 output is well formed.
        U16_NEXT(units.data(), i, length, c);
        if (U_IS_SURROGATE(c)) c = 0xFFFD;  // unpaired
        char buffer[U8_MAX_LENGTH];
        std::int32_t n = 0;
        // The buffer holds U8_MAX_LENGTH bytes, the longest sequence one code point needs, so the
        // unchecked append fits.
        U8_APPEND_UNSAFE(buffer, n, c);
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

std::u16string utf16_from_utf8(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        // U8_NEXT moves past an ill-formed sequence and returns a negative value for it.
        U8_NEXT(s, i, length, c);
        if (c < 0) c = 0xFFFD;
        // Code points above U+FFFF take two units, for example U+1F600 becomes D83D DE00.
        if (U_IS_BMP(c)) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(U16_LEAD(c));
            out += static_cast<char16_t>(U16_TRAIL(c));
        }
    }
    return out;
}

std::string read_window_title(ports::WindowTitles& titles, std::uint32_t id) {
    std::u16string units = titles.title(id);
    // Reading stops at a zero unit, as a zero-terminated buffer would. Titles longer
    // than the buffer's 1,023 units are not cut (see the header).
    if (const auto zero = units.find(u'\0'); zero != std::u16string::npos) units.resize(zero);
    return utf8_from_utf16(units);
}

// The task runs on a detached thread that may outlive the caller, so it gets open_titles to make a
// WindowTitles of its own.
RestoreScheduler system_restore_scheduler(std::function<std::unique_ptr<ports::WindowTitles>()> open_titles) {
    return {
        std::move(open_titles),
        [](std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); },
        [](std::function<void()> task) { std::thread(std::move(task)).detach(); },
    };
}

bool mark_capture_window(ports::WindowTitles& titles, const RestoreScheduler& scheduler, std::uint32_t id) {
    // A window that no longer exists is a failure here and in unmarking.
    if (!titles.exists(id)) return false;
    const std::string title = read_window_title(titles, id);
    // An already marked title counts as success and schedules no second restore.
    if (title.find(kCaptureMarker) != std::string::npos) return true;
    // "Notes" becomes "Notes zlvo7f-share"; a failed write returns false and schedules no restore.
    if (!write_title(titles, id, title + " " + std::string(kCaptureMarker))) return false;
    // The interface normally unmarks right after its capture request; this puts the
    // title back even when it never does (the page reloaded, the request hung).
    scheduler.start_detached([open = scheduler.open_titles, sleep = scheduler.sleep, id] {
        sleep(kRestoreDelay);
        // When no title access can be opened, the restore is dropped, and the unmark result is
        // ignored.
        if (auto own = open()) unmark_capture_window(*own, id);
    });
    return true;
}

bool unmark_capture_window(ports::WindowTitles& titles, std::uint32_t id) {
    if (!titles.exists(id)) return false;
    std::string title = read_window_title(titles, id);
    // Without a marker there is nothing to write, so the window is not touched.
    if (title.find(kCaptureMarker) == std::string::npos) return true;
    // The spaced form goes first so "Notes zlvo7f-share" returns to exactly "Notes"; the second
    // pass removes any marker without a space before it, such as one at the start of the title.
    erase_all(title, " " + std::string(kCaptureMarker));
    erase_all(title, kCaptureMarker);
    return write_title(titles, id, title);
}

}  // namespace zelvo::core::capture
