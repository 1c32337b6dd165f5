/*
 * Lists Qt's screens and grabs one as packed RGBA. list() rebuilds screens_ on each call, and
 * capture(index) indexes into it, so capture depends on an earlier listing and follows its order;
 * a screen that has gone since leaves a null QPointer and yields no picture.
 */
#include "platform/linux/capture/qt_monitors.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <cstring>

namespace zelvo::linux_host::capture {

namespace {

// FNV-1a: Qt gives screens no number of their own, but their names ("HDMI-1") stay.
std::uint32_t screen_id(const QScreen& screen) {
    std::uint32_t hash = 2166136261u;
    for (char c : screen.name().toUtf8()) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

std::optional<std::vector<ports::MonitorInfo>> QtMonitors::list() {
    screens_.clear();
    const QScreen* primary = QGuiApplication::primaryScreen();
    std::vector<ports::MonitorInfo> monitors;
    for (QScreen* screen : QGuiApplication::screens()) {
        screens_.push_back(screen);
        // The primary flag is known only when Qt names a primary screen; otherwise every entry
        // carries nullopt.
        monitors.push_back({screen_id(*screen), primary ? std::optional(screen == primary) : std::nullopt});
    }
    return monitors;
}

std::optional<ports::RgbaPicture> QtMonitors::capture(std::size_t index) {
    if (index >= static_cast<std::size_t>(screens_.size()) || !screens_[static_cast<qsizetype>(index)])
        return std::nullopt;
    const QImage image = screens_[static_cast<qsizetype>(index)]->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGBA8888);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    ports::RgbaPicture picture;
    picture.width = static_cast<std::uint32_t>(image.width());
    picture.height = static_cast<std::uint32_t>(image.height());
    const std::size_t row = std::size_t{picture.width} * 4;
    picture.pixels.resize(row * picture.height);
    // Copied row by row because QImage scanlines may carry padding past width*4; a 1920-wide
    // screen copies 7680 bytes per row.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(picture.pixels.data() + row * static_cast<std::size_t>(y), image.constScanLine(y), row);
    return picture;
}

}  // namespace zelvo::linux_host::capture
