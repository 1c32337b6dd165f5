#pragma once
// Monitors as Qt sees them, for the capture listing.

#include <QPointer>
#include <QScreen>
#include <QVector>

#include "core/ports/capture.h"

namespace zelvo::linux_host::capture {

class QtMonitors : public ports::Monitors {
public:
    /// QGuiApplication's screens in its order, the primary one flagged; each id is a
    /// hash of the screen's name, so it stays the same from one listing to the next.
    std::optional<std::vector<ports::MonitorInfo>> list() override;
    /// The whole screen's picture.
    std::optional<ports::RgbaPicture> capture(std::size_t index) override;

private:
    QVector<QPointer<QScreen>> screens_;
};

}  // namespace zelvo::linux_host::capture
