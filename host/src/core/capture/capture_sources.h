#pragma once
// The screens and windows the user may share, with small pictures.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/ports/capture.h"

namespace zelvo::core::capture {

/// A listing never holds more entries than this.
inline constexpr std::size_t kMaxCaptureSources = 44;
/// Windows narrower or lower than this are left out.
inline constexpr std::uint32_t kMinWindowWidth = 80;
inline constexpr std::uint32_t kMinWindowHeight = 60;

struct CaptureSource {
    std::uint32_t id = 0;
    enum class Kind { screen, window } kind = Kind::screen;
    std::string title;
    std::string app_name;
    std::optional<std::string> thumbnail;
    bool is_primary = false;

    friend bool operator==(const CaptureSource&, const CaptureSource&) = default;
};

/// The record the page receives.
nlohmann::ordered_json to_json(const CaptureSource& source);

/// Screens in the system's order, then windows front to back, at most 44 entries.
/// Never fails: whatever the system refuses leaves out a source, a name or a picture.
std::vector<CaptureSource> list_capture_sources(ports::Monitors& monitors, ports::Windows& windows);

/// True when `utf8` is empty or only Unicode white space (invalid bytes are not).
bool is_blank(std::string_view utf8);

}  // namespace zelvo::core::capture
