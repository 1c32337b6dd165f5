#include "platform/linux/capture/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

#include "platform/linux/capture/app_names.h"
#include "platform/linux/capture/x11_connection.h"

namespace zelvo::linux_host::capture {

// Which windows the listing starts from. The Windows rules name window classes, styles
// and the compositor; these are their nearest X11 meanings:
//
//   Windows rule                        X11 meaning used here
//   ----------------------------------  ----------------------------------------------------
//   visible top-level windows           client windows of the EWMH stacking list, or the
//                                       root's children (the client inside a frame) without
//                                       a window manager; InputOnly windows never
//   front-to-back order                 _NET_CLIENT_LIST_STACKING reversed, else XQueryTree
//                                       order reversed (both are bottom to top)
//   empty class name                    no WM_CLASS, or both of its parts empty
//   tool window without a title         a window of type utility, toolbar, menu, dropdown or
//                                       popup menu, tooltip, notification, combo, dnd, splash
//                                       or dock, or an override-redirect window (menus and
//                                       popups the window manager never sees), with no title
//   …except the taskbar                 nothing: untitled docks (panels) are left out, as
//                                       the untitled taskbar is by the listing's own filter
//   class Progman (the desktop)         type _NET_WM_WINDOW_TYPE_DESKTOP, always left out
//   class Button                        no counterpart
//   windows of the own process          _NET_WM_PID is our process id
//   cloaked                             unmapped without being iconic (withdrawn), or on
//                                       another virtual desktop (_NET_WM_DESKTOP is neither
//                                       _NET_CURRENT_DESKTOP nor "all desktops")
//   empty extended frame bounds         width or height 0
//
//   minimized (the listing's filter)    _NET_WM_STATE_HIDDEN, WM_STATE Iconic, or not viewable
namespace {

struct Facts {
    bool viewable = false;
    bool iconic = false;
    bool hidden = false;
    bool override_redirect = false;
    bool tool_type = false;
    bool desktop_type = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<unsigned long> desktop;
    std::optional<std::uint32_t> pid;
    std::optional<std::string> title;
    std::string res_name;
    std::string res_class;
    bool has_class = false;
};

constexpr unsigned long kAllDesktops = 0xFFFFFFFF;

struct XFreeDeleter {
    void operator()(void* p) const {
        if (p) XFree(p);
    }
};

bool has_wm_state(X11Connection& x, Window window) {
    return x.cardinals(window, x.atom("WM_STATE"), x.atom("WM_STATE")).has_value();
}

/// The application's window for a child of the root: itself when it has WM_STATE, else
/// the first descendant that has it (the client inside a window manager's frame), else
/// itself (no window manager sets WM_STATE at all).
Window client_of(X11Connection& x, Window top, int depth = 0) {
    if (has_wm_state(x, top)) return top;
    if (depth >= 3) return 0;
    Window root_return{}, parent_return{};
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x.display(), top, &root_return, &parent_return, &children, &count)) {
        std::unique_ptr<Window, XFreeDeleter> owned(children);
        for (unsigned i = count; i-- > 0;)
            if (Window found = client_of(x, children[i], depth + 1)) return found;
    }
    return depth == 0 ? top : 0;
}

/// 8-bit value of the bits of `pixel` under `mask`.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

struct X11Windows::State {
    std::unique_ptr<X11Connection> x = X11Connection::open();
    // What the last listing learnt about its windows; their queries answer from here.
    std::map<ports::WindowHandle, Facts> facts;
    std::optional<DesktopEntries> entries;

    std::vector<Window> stacking_front_to_back();
    std::optional<Facts> read_facts(Window window);
    const Facts* find(ports::WindowHandle window) const {
        auto it = facts.find(window);
        return it == facts.end() ? nullptr : &it->second;
    }
};

X11Windows::X11Windows() : state_(std::make_unique<State>()) {}
X11Windows::~X11Windows() = default;

std::uint32_t X11Windows::own_process_id() { return static_cast<std::uint32_t>(::getpid()); }

std::vector<Window> X11Windows::State::stacking_front_to_back() {
    std::vector<Window> order;
    // A window manager that follows EWMH names a check window that names itself; a stale
    // property left by one that has gone does not.
    const Atom check = x->atom("_NET_SUPPORTING_WM_CHECK");
    const auto wm = x->cardinals(x->root(), check, XA_WINDOW);
    const bool live_wm = wm && !wm->empty() && x->cardinals((*wm)[0], check, XA_WINDOW) == wm;
    if (live_wm) {
        if (auto stacking = x->cardinals(x->root(), x->atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW)) {
            order.assign(stacking->rbegin(), stacking->rend());
            return order;
        }
    }
    Window root_return{}, parent_return{};
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x->display(), x->root(), &root_return, &parent_return, &children, &count)) return order;
    std::unique_ptr<Window, XFreeDeleter> owned(children);
    for (unsigned i = count; i-- > 0;) order.push_back(client_of(*x, children[i]));
    return order;
}

std::optional<Facts> X11Windows::State::read_facts(Window window) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x->display(), window, &a) || a.c_class == InputOnly) return std::nullopt;
    Facts f;
    f.viewable = a.map_state == IsViewable;
    f.override_redirect = a.override_redirect;
    f.width = static_cast<std::uint32_t>(std::max(a.width, 0));
    f.height = static_cast<std::uint32_t>(std::max(a.height, 0));
    if (auto state = x->cardinals(window, x->atom("WM_STATE"), x->atom("WM_STATE")); state && !state->empty())
        f.iconic = (*state)[0] == IconicState;
    if (auto states = x->cardinals(window, x->atom("_NET_WM_STATE"), XA_ATOM))
        f.hidden = std::ranges::count(*states, x->atom("_NET_WM_STATE_HIDDEN")) > 0;
    if (auto types = x->cardinals(window, x->atom("_NET_WM_WINDOW_TYPE"), XA_ATOM)) {
        static constexpr const char* kToolTypes[] = {
            "_NET_WM_WINDOW_TYPE_UTILITY",      "_NET_WM_WINDOW_TYPE_TOOLBAR",
            "_NET_WM_WINDOW_TYPE_MENU",         "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
            "_NET_WM_WINDOW_TYPE_POPUP_MENU",   "_NET_WM_WINDOW_TYPE_TOOLTIP",
            "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_COMBO",
            "_NET_WM_WINDOW_TYPE_DND",          "_NET_WM_WINDOW_TYPE_SPLASH",
            "_NET_WM_WINDOW_TYPE_DOCK",
        };
        for (unsigned long type : *types) {
            for (const char* name : kToolTypes) f.tool_type = f.tool_type || type == x->atom(name);
            f.desktop_type = f.desktop_type || type == x->atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        }
    }
    if (auto desktop = x->cardinals(window, x->atom("_NET_WM_DESKTOP"), XA_CARDINAL);
        desktop && !desktop->empty())
        f.desktop = (*desktop)[0] & 0xFFFFFFFF;
    if (auto pid = x->cardinals(window, x->atom("_NET_WM_PID"), XA_CARDINAL); pid && !pid->empty())
        f.pid = static_cast<std::uint32_t>((*pid)[0]);
    XClassHint hint{};
    if (XGetClassHint(x->display(), window, &hint)) {
        f.has_class = true;
        if (hint.res_name) f.res_name = hint.res_name;
        if (hint.res_class) f.res_class = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    f.title = x->title(window);
    return f;
}

std::optional<std::vector<ports::WindowHandle>> X11Windows::list() {
    state_->facts.clear();
    state_->entries.reset();
    std::vector<ports::WindowHandle> handles;
    auto& x = state_->x;
    if (!x) return handles;  // no X server: no windows, and that is not a failure
    std::optional<unsigned long> current;
    if (auto c = x->cardinals(x->root(), x->atom("_NET_CURRENT_DESKTOP"), XA_CARDINAL); c && !c->empty())
        current = (*c)[0];
    const std::uint32_t own = own_process_id();
    for (Window window : state_->stacking_front_to_back()) {
        if (state_->facts.contains(window)) continue;
        auto f = state_->read_facts(window);
        if (!f) continue;
        if (!f->viewable && !f->iconic && !f->hidden) continue;  // withdrawn
        if (f->desktop && *f->desktop != kAllDesktops && current && *f->desktop != *current) continue;
        if (!f->has_class || (f->res_name.empty() && f->res_class.empty())) continue;
        if ((f->tool_type || f->override_redirect) && f->title.value_or("").empty()) continue;
        if (f->desktop_type) continue;
        if (f->pid == own) continue;
        if (f->width == 0 || f->height == 0) continue;
        handles.push_back(window);
        state_->facts.emplace(window, std::move(*f));
    }
    x->clear_errors();
    return handles;
}

std::optional<bool> X11Windows::minimized(ports::WindowHandle window) {
    const Facts* f = state_->find(window);
    if (!f) return std::nullopt;
    return f->hidden || f->iconic || !f->viewable;
}

std::optional<std::string> X11Windows::title(ports::WindowHandle window) {
    const Facts* f = state_->find(window);
    return f ? f->title : std::nullopt;
}

std::optional<std::uint32_t> X11Windows::process_id(ports::WindowHandle window) {
    const Facts* f = state_->find(window);
    return f ? f->pid : std::nullopt;
}

std::optional<ports::WindowSize> X11Windows::size(ports::WindowHandle window) {
    const Facts* f = state_->find(window);
    if (!f) return std::nullopt;
    return ports::WindowSize{f->width, f->height};
}

std::optional<std::string> X11Windows::app_name(ports::WindowHandle window) {
    const Facts* f = state_->find(window);
    if (!f) return std::nullopt;
    auto& entries = state_->entries;
    if (!entries) entries = DesktopEntries::from_environment();
    if (auto name = entries->name_for(f->res_class, f->res_name)) return name;
    if (f->pid) return executable_name(static_cast<pid_t>(*f->pid));
    return std::nullopt;
}

std::optional<ports::RgbaPicture> X11Windows::capture(ports::WindowHandle handle) {
    auto& conn = state_->x;
    if (!conn || !state_->find(handle)) return std::nullopt;
    const auto window = static_cast<Window>(handle);
    Display* d = conn->display();
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, window, &a) || a.map_state != IsViewable || a.width <= 0 || a.height <= 0)
        return std::nullopt;
    // The server hands out only what lies on the screen; parts beyond its edges stay black.
    int root_x = 0, root_y = 0;
    Window child{};
    if (!XTranslateCoordinates(d, window, conn->root(), 0, 0, &root_x, &root_y, &child)) return std::nullopt;
    const int x0 = std::max(0, -root_x), y0 = std::max(0, -root_y);
    const int x1 = std::min(a.width, WidthOfScreen(a.screen) - root_x);
    const int y1 = std::min(a.height, HeightOfScreen(a.screen) - root_y);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    conn->clear_errors();
    std::unique_ptr<XImage, int (*)(XImage*)> image(
        XGetImage(d, window, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                  AllPlanes, ZPixmap),
        [](XImage* i) { return i ? XDestroyImage(i) : 0; });
    if (!conn->sync_ok() || !image) return std::nullopt;

    ports::RgbaPicture picture;
    picture.width = static_cast<std::uint32_t>(a.width);
    picture.height = static_cast<std::uint32_t>(a.height);
    picture.pixels.assign(std::size_t{picture.width} * picture.height * 4, 0);
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 255;
    const bool fast = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                      image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                      image->byte_order == LSBFirst;
    for (int y = 0; y < y1 - y0; ++y) {
        std::uint8_t* out =
            picture.pixels.data() + (std::size_t(y + y0) * picture.width + std::size_t(x0)) * 4;
        const auto* row =
            reinterpret_cast<const std::uint8_t*>(image->data) + std::size_t(y) * image->bytes_per_line;
        for (int x = 0; x < x1 - x0; ++x, out += 4) {
            if (fast) {  // B, G, R, unused
                out[0] = row[x * 4 + 2];
                out[1] = row[x * 4 + 1];
                out[2] = row[x * 4 + 0];
            } else {
                const unsigned long pixel = XGetPixel(image.get(), x, y);
                out[0] = channel(pixel, image->red_mask);
                out[1] = channel(pixel, image->green_mask);
                out[2] = channel(pixel, image->blue_mask);
            }
        }
    }
    return picture;
}

}  // namespace zelvo::linux_host::capture
