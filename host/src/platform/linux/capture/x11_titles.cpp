#include "platform/linux/capture/x11_titles.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <thread>

#include "core/capture/window_marking.h"
#include "platform/linux/capture/x11_connection.h"

namespace zelvo::linux_host::capture {

std::unique_ptr<ports::WindowTitles> X11WindowTitles::open() {
    return std::unique_ptr<ports::WindowTitles>(new X11WindowTitles(X11Connection::open()));
}

X11WindowTitles::X11WindowTitles(std::unique_ptr<X11Connection> x) : x_(std::move(x)) {}
X11WindowTitles::~X11WindowTitles() = default;

bool X11WindowTitles::exists(std::uint32_t id) {
    if (!x_) return false;
    XWindowAttributes a{};
    const bool found = id != 0 && XGetWindowAttributes(x_->display(), id, &a) != 0;
    x_->clear_errors();
    return found;
}

std::u16string X11WindowTitles::title(std::uint32_t id) {
    if (!x_) return {};
    auto title = x_->title(id);
    x_->clear_errors();
    return title ? core::capture::utf16_from_utf8(*title) : std::u16string();
}

bool X11WindowTitles::set_title(std::uint32_t id, std::u16string_view title,
                                std::chrono::milliseconds timeout) {
    if (!x_) return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string utf8 = core::capture::utf8_from_utf16(title);
    Display* d = x_->display();
    x_->clear_errors();
    const Atom utf8_string = x_->atom("UTF8_STRING");
    XChangeProperty(d, id, x_->atom("_NET_WM_NAME"), utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    // WM_NAME for window managers and tools without EWMH: Latin-1 when the title fits
    // it, as the property's STRING type means, else UTF-8 under its own type.
    std::string latin1;
    bool fits = true;
    for (char16_t unit : title) {
        if (unit > 0xFF) {
            fits = false;
            break;
        }
        latin1 += static_cast<char>(unit);
    }
    const std::string& wm_name = fits ? latin1 : utf8;
    XChangeProperty(d, id, XA_WM_NAME, fits ? XA_STRING : utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(wm_name.data()), static_cast<int>(wm_name.size()));
    if (!x_->sync_ok()) return false;  // the window has gone
    // The server applies property changes itself, so the new title normally reads back
    // at once; anything else within the bound counts as refused.
    for (;;) {
        if (x_->bytes(id, x_->atom("_NET_WM_NAME"), utf8_string) == utf8) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace zelvo::linux_host::capture
