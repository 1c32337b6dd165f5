#pragma once
// What the core asks of the platform to list capture sources and to mark a window.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::ports {

/// A captured picture: 8-bit RGBA, rows top to bottom, no gap between rows.
struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width × height × 4 bytes
};

struct MonitorInfo {
    /// The monitor's identifier, taken as 32 bits.
    std::uint32_t id = 0;
    /// Whether it is the primary monitor; empty when that cannot be told.
    std::optional<bool> primary;
};

/// The system's monitors. Used from the main thread only.
class Monitors {
public:
    virtual ~Monitors() = default;
    /// The monitors in the system's order; empty when they cannot be listed.
    virtual std::optional<std::vector<MonitorInfo>> list() = 0;
    /// A picture of the whole monitor at `index` of the last list; empty on failure.
    virtual std::optional<RgbaPicture> capture(std::size_t index) = 0;
};

/// A top-level window's handle value as the system has it.
using WindowHandle = std::uint64_t;

struct WindowSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// The system's top-level windows. Used from the main thread only. Every query may
/// fail on its own (the window may have gone meanwhile); empty answers say so.
class Windows {
public:
    virtual ~Windows() = default;
    /// The id of the process this code runs in.
    virtual std::uint32_t own_process_id() = 0;
    /// Candidate windows front to back, after the platform's enumeration rules;
    /// empty when the system refuses the listing.
    virtual std::optional<std::vector<WindowHandle>> list() = 0;
    virtual std::optional<bool> minimized(WindowHandle window) = 0;
    /// The whole title, as the system stores it (bytes meant as UTF-8, unchecked).
    virtual std::optional<std::string> title(WindowHandle window) = 0;
    virtual std::optional<std::uint32_t> process_id(WindowHandle window) = 0;
    virtual std::optional<WindowSize> size(WindowHandle window) = 0;
    /// The name of the window's application; empty when it cannot be told.
    virtual std::optional<std::string> app_name(WindowHandle window) = 0;
    virtual std::optional<RgbaPicture> capture(WindowHandle window) = 0;
};

/// Reading and writing one window's title by its 32-bit id. One object serves one
/// thread; a background restore opens its own through a WindowTitlesFactory.
class WindowTitles {
public:
    virtual ~WindowTitles() = default;
    /// True while `id` names an existing window.
    virtual bool exists(std::uint32_t id) = 0;
    /// The whole title as UTF-16 code units (unpaired surrogates possible); empty when
    /// it cannot be read.
    virtual std::u16string title(std::uint32_t id) = 0;
    /// Replaces the title; true only when the window took it within `timeout`.
    virtual bool set_title(std::uint32_t id, std::u16string_view title,
                           std::chrono::milliseconds timeout) = 0;
};

}  // namespace zelvo::ports
