/*
 * Builds the list of shareable sources: the monitors first, then the windows that pass a chain of
 * filters. Each source gets a JPEG data-URL thumbnail when a capture succeeds. `to_json` turns a
 * source into the record the page receives. A port call that returns nothing only drops that
 * source, field or picture, never the whole listing.
 */
#include "core/capture/capture_sources.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/capture/thumbnail.h"
#include "core/processes/process_names.h"

namespace zelvo::core::capture {

namespace {

// There is no thumbnail when the capture failed or when `make_thumbnail` refuses the picture.
std::optional<std::string> thumbnail_of(const std::optional<ports::RgbaPicture>& picture) {
    return picture ? make_thumbnail(*picture) : std::nullopt;
}

void add_screens(ports::Monitors& monitors, std::vector<CaptureSource>& out) {
    const auto list = monitors.list();
    // If the monitor list is unavailable, no screens are added, but windows still are.
    if (!list) return;
    const std::size_t count = list->size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto& monitor = (*list)[i];
        CaptureSource source;
        source.id = monitor.id;
        source.kind = CaptureSource::Kind::screen;
        // A lone monitor gets a fixed title. With several, the title carries the 1-based position,
        // so index 2 becomes 3. The capture is requested by that same index, not by the monitor
        // id.
        source.title = count == 1 ? "Весь экран" : "Экран " + std::to_string(i + 1);
        source.thumbnail = thumbnail_of(monitors.capture(i));
        source.is_primary = monitor.primary.value_or(false);
        out.push_back(std::move(source));
    }
}

void add_windows(ports::Windows& windows, std::vector<CaptureSource>& out) {
    const std::uint32_t own_pid = windows.own_process_id();
    const auto list = windows.list();
    if (!list) return;
    for (const ports::WindowHandle window : *list) {
        // An unknown minimized state counts as minimized, so that window is skipped.
        if (windows.minimized(window).value_or(true)) continue;
        const std::string title = valid_utf8(windows.title(window).value_or(std::string()));
        if (is_blank(title)) continue;
        // An unknown process id is read as 0 and compared with our own process id.
        if (windows.process_id(window).value_or(0) == own_pid) continue;
        const auto size = windows.size(window);
        // A window of unknown size is dropped, as is one of 79×200 (too narrow) or 200×59 (too
        // low).
        if (!size || size->width < kMinWindowWidth || size->height < kMinWindowHeight) continue;
        if (window == 0) continue;

        CaptureSource source;
        source.id = static_cast<std::uint32_t>(window);  // the handle value taken as 32 bits
        source.kind = CaptureSource::Kind::window;
        source.title = title;
        source.app_name = valid_utf8(windows.app_name(window).value_or(std::string()));
        source.thumbnail = thumbnail_of(windows.capture(window));
        out.push_back(std::move(source));
        // The cap is checked on the whole list, screens included, after each window is added.
        if (out.size() >= kMaxCaptureSources) break;
    }
}

}  // namespace

// An empty string is blank. Each step decodes one code point and advances `i`. An ill-formed byte
// sequence yields a negative `c`, so such text is never blank.
bool is_blank(std::string_view utf8) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) return false;
    }
    return true;
}

// A missing thumbnail becomes JSON null. Screens keep an empty `app_name`, and windows keep
// `is_primary` false.
nlohmann::ordered_json to_json(const CaptureSource& source) {
    return {
        {"id", source.id},
        {"kind", source.kind == CaptureSource::Kind::screen ? "screen" : "window"},
        {"title", source.title},
        {"app_name", source.app_name},
        {"thumbnail",
         source.thumbnail ? nlohmann::ordered_json(*source.thumbnail) : nlohmann::ordered_json(nullptr)},
        {"is_primary", source.is_primary},
    };
}

std::vector<CaptureSource> list_capture_sources(ports::Monitors& monitors, ports::Windows& windows) {
    std::vector<CaptureSource> sources;
    add_screens(monitors, sources);
    add_windows(windows, sources);
    return sources;
}

}  // namespace zelvo::core::capture
