/*
 * FakeMonitors and FakeWindows answer the capture ports from public vectors and flags that a test
 * fills in directly. Setting refuse makes list return nullopt. An empty optional in a FakeWindow
 * makes only that one query fail. FakeWindows counts capture calls, so a test can see how many
 * windows were pictured.
 */
#pragma once
// Fakes of the capture platform for the core's tests and benchmarks.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/capture.h"

namespace zelvo::test {

/// A picture of one colour.
inline ports::RgbaPicture solid_picture(std::uint32_t width, std::uint32_t height, std::uint8_t r = 40,
                                        std::uint8_t g = 120, std::uint8_t b = 200) {
    // Pixels are RGBA, 4 bytes each with alpha 255. The count is computed in std::size_t, so 160 ×
    // 90 gives 57,600 bytes.
    ports::RgbaPicture picture{width, height, {}};
    picture.pixels.resize(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        picture.pixels[i] = r;
        picture.pixels[i + 1] = g;
        picture.pixels[i + 2] = b;
        picture.pixels[i + 3] = 255;
    }
    return picture;
}

struct FakeMonitor {
    ports::MonitorInfo info;
    std::optional<ports::RgbaPicture> picture;
};

class FakeMonitors : public ports::Monitors {
public:
    std::optional<std::vector<ports::MonitorInfo>> list() override {
        if (refuse) return std::nullopt;
        std::vector<ports::MonitorInfo> infos;
        for (const auto& m : monitors) infos.push_back(m.info);
        return infos;
    }
    std::optional<ports::RgbaPicture> capture(std::size_t index) override {
        // at() checks the index, so asking past the end of monitors throws std::out_of_range.
        return monitors.at(index).picture;
    }

    std::vector<FakeMonitor> monitors;
    bool refuse = false;
};

/// One window with every answer settable; empty optionals are answers that fail.
struct FakeWindow {
    // The defaults describe a listable window: pid 4242 differs from the default own_pid 1000, and
    // 800 × 600 has a real size.
    ports::WindowHandle handle = 0;
    std::optional<bool> minimized = false;
    std::optional<std::string> title;
    std::optional<std::uint32_t> pid = 4242;
    std::optional<ports::WindowSize> size = ports::WindowSize{800, 600};
    std::optional<std::string> app_name = std::string("Editor");
    std::optional<ports::RgbaPicture> picture;
};

class FakeWindows : public ports::Windows {
public:
    std::uint32_t own_process_id() override { return own_pid; }
    std::optional<std::vector<ports::WindowHandle>> list() override {
        if (refuse) return std::nullopt;
        std::vector<ports::WindowHandle> handles;
        for (const auto& w : windows) handles.push_back(w.handle);
        return handles;
    }
    std::optional<bool> minimized(ports::WindowHandle h) override { return get(h).minimized; }
    std::optional<std::string> title(ports::WindowHandle h) override { return get(h).title; }
    std::optional<std::uint32_t> process_id(ports::WindowHandle h) override { return get(h).pid; }
    std::optional<ports::WindowSize> size(ports::WindowHandle h) override { return get(h).size; }
    std::optional<std::string> app_name(ports::WindowHandle h) override { return get(h).app_name; }
    std::optional<ports::RgbaPicture> capture(ports::WindowHandle h) override {
        // The call is counted before the lookup, so a capture whose picture is empty still counts.
        ++captures;
        return get(h).picture;
    }

    std::vector<FakeWindow> windows;
    std::uint32_t own_pid = 1000;
    bool refuse = false;
    int captures = 0;

private:
    // Searches linearly by handle, and the first match wins if handles repeat. An unknown handle
    // throws instead of answering.
    const FakeWindow& get(ports::WindowHandle h) const {
        for (const auto& w : windows)
            if (w.handle == h) return w;
        throw std::out_of_range("no such fake window");
    }
};

}  // namespace zelvo::test
