// Test helper for the host's integration suite under Xvfb: acts as the system tray
// (the XEmbed tray protocol), finds windows by title and pokes them the way a window
// manager or a user would. Commands on stdin, one per line; one answer line each:
//
//   find <title>            → "window <id>" or "none"     (the largest top-level of that title)
//   geometry <id>           → "geometry <w> <h> <mapped 0|1>"
//   resize <id> <w> <h>     → "ok"                        (an outside resize request)
//   close <id>              → "ok"                        (WM_DELETE_WINDOW, like Alt+F4)
//   iconify <id>            → "ok"                        (WM_CHANGE_STATE to iconic)
//   tray                    → "tray <id>" or "none"       (the docked icon, waits ≤ 10 s)
//   click <button>          → "ok"                        (press and release on the tray icon)
//   menu                    → "menu" or "none"            (waits ≤ 5 s for a popup menu)
//   pointer <x> <y>         → "ok"                        (move the pointer)
//   key <keysym name>       → "ok"                        (press and release a key)
//   focus <id>              → "ok"                        (gives a window the keyboard focus)
//   pointer-click <x> <y> <button> → "ok"                 (moves the pointer there and clicks)
//   sync                    → "ok"
//   window <rrggbb> <iconic 0|1> <class> <x> <y> <title>
//                           → "window <id>"  (a 300 × 200 window of one colour, raised, or
//                                             left iconic as a window manager would)
//   destroy <id>            → "ok"
//   stacking [<id>…]        → "ok"  (publishes an EWMH window manager's check window and
//                                    client stacking list, bottom to top; none: withdraws both)
//   desktop <id> <n>        → "ok"  (puts a window on virtual desktop n; desktop 0 is current)

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
struct XFreeDeleter {
    void operator()(void* p) const {
        if (p) XFree(p);
    }
};

class Probe {
public:
    explicit Probe(Display* d) : d_(d), root_(DefaultRootWindow(d)) {
        // Bottom right, away from where new windows open; raised before each click.
        tray_ = XCreateSimpleWindow(d_, root_, DisplayWidth(d_, DefaultScreen(d_)) - 64,
                                    DisplayHeight(d_, DefaultScreen(d_)) - 32, 64, 32, 0, 0, 0);
        XSelectInput(d_, tray_, SubstructureNotifyMask);
        XMapWindow(d_, tray_);
        const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(d_));
        Atom sel = atom(selection.c_str());
        XSetSelectionOwner(d_, sel, tray_, CurrentTime);
        long orientation = 0;
        XChangeProperty(d_, tray_, atom("_NET_SYSTEM_TRAY_ORIENTATION"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&orientation), 1);
        // Tell clients that a tray manager is here.
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = root_;
        ev.xclient.message_type = atom("MANAGER");
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = CurrentTime;
        ev.xclient.data.l[1] = static_cast<long>(sel);
        ev.xclient.data.l[2] = static_cast<long>(tray_);
        XSendEvent(d_, root_, False, StructureNotifyMask, &ev);
        XFlush(d_);
    }

    std::string run(const std::string& line) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        pump();
        if (cmd == "find") {
            std::string title;
            std::getline(in >> std::ws, title);
            Window w = find(root_, title);
            return w ? "window " + std::to_string(w) : "none";
        }
        if (cmd == "geometry") {
            Window w = read_window(in);
            XWindowAttributes a{};
            if (!XGetWindowAttributes(d_, w, &a)) return "none";
            return "geometry " + std::to_string(a.width) + " " + std::to_string(a.height) + " " +
                   (a.map_state == IsViewable ? "1" : "0");
        }
        if (cmd == "resize") {
            Window w = read_window(in);
            unsigned width = 0, height = 0;
            in >> width >> height;
            XResizeWindow(d_, w, width, height);
            XSync(d_, False);
            return "ok";
        }
        if (cmd == "close") {
            Window w = read_window(in);
            send_client(w, atom("WM_PROTOCOLS"), static_cast<long>(atom("WM_DELETE_WINDOW")));
            return "ok";
        }
        if (cmd == "iconify") {
            Window w = read_window(in);
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = w;
            ev.xclient.message_type = atom("WM_CHANGE_STATE");
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = IconicState;
            XSendEvent(d_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
            XSync(d_, False);
            return "ok";
        }
        if (cmd == "tray") {
            for (int i = 0; i < 200 && !icon_; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                pump();
            }
            return icon_ ? "tray " + std::to_string(icon_) : "none";
        }
        if (cmd == "click") {
            unsigned button = 1;
            in >> button;
            if (!icon_) return "none";
            XRaiseWindow(d_, tray_);
            int x = 0, y = 0;
            Window child{};
            XTranslateCoordinates(d_, icon_, root_, 8, 8, &x, &y, &child);
            XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
            XTestFakeButtonEvent(d_, button, True, CurrentTime);
            XTestFakeButtonEvent(d_, button, False, 30);
            XSync(d_, False);
            return "ok";
        }
        if (cmd == "menu") {
            for (int i = 0; i < 100; ++i) {
                if (popup_shown()) return "menu";
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return "none";
        }
        if (cmd == "pointer") {
            int x = 0, y = 0;
            in >> x >> y;
            XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
            XSync(d_, False);
            return "ok";
        }
        if (cmd == "key") {
            std::string name;
            in >> name;
            KeyCode code = XKeysymToKeycode(d_, XStringToKeysym(name.c_str()));
            if (!code) return "none";
            XTestFakeKeyEvent(d_, code, True, CurrentTime);
            XTestFakeKeyEvent(d_, code, False, 20);
            XSync(d_, False);
            return "ok";
        }
        if (cmd == "focus") {
            Window w = read_window(in);
            XSetInputFocus(d_, w, RevertToParent, CurrentTime);
            XSync(d_, False);
            return "ok";
        }
        if (cmd == "pointer-click") {
            int x = 0, y = 0;
            unsigned button = 1;
            in >> x >> y >> button;
            XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
            XTestFakeButtonEvent(d_, button, True, CurrentTime);
            XTestFakeButtonEvent(d_, button, False, 30);
            XSync(d_, False);
            return "ok";
        }
        if (cmd == "window") {
            std::string colour, klass, title;
            int iconic = 0, x = 0, y = 0;
            in >> colour >> iconic >> klass >> x >> y;
            std::getline(in >> std::ws, title);
            return "window " + std::to_string(create_window(std::stoul(colour, nullptr, 16), iconic != 0,
                                                            klass, x, y, title));
        }
        if (cmd == "destroy") {
            XDestroyWindow(d_, read_window(in));
            XSync(d_, False);
            return "ok";
        }
        if (cmd == "stacking") {
            std::vector<long> ids;
            for (unsigned long id = 0; in >> id;) ids.push_back(static_cast<long>(id));
            if (ids.empty()) {
                XDeleteProperty(d_, root_, atom("_NET_SUPPORTING_WM_CHECK"));
                XDeleteProperty(d_, root_, atom("_NET_CLIENT_LIST_STACKING"));
                XDeleteProperty(d_, root_, atom("_NET_CURRENT_DESKTOP"));
            } else {
                if (!check_) check_ = XCreateSimpleWindow(d_, root_, -10, -10, 1, 1, 0, 0, 0);
                long check = static_cast<long>(check_), current = 0;
                for (Window w : {root_, check_})
                    XChangeProperty(d_, w, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                                    reinterpret_cast<unsigned char*>(&check), 1);
                XChangeProperty(d_, root_, atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(ids.data()), static_cast<int>(ids.size()));
                XChangeProperty(d_, root_, atom("_NET_CURRENT_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&current), 1);
            }
            XSync(d_, False);
            return "ok";
        }
        if (cmd == "desktop") {
            Window w = read_window(in);
            unsigned long n = 0;
            in >> n;
            long desktop = static_cast<long>(n);
            XChangeProperty(d_, w, atom("_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&desktop), 1);
            XSync(d_, False);
            return "ok";
        }
        if (cmd == "sync") {
            XSync(d_, False);
            return "ok";
        }
        return "unknown";
    }

private:
    Atom atom(const char* name) { return XInternAtom(d_, name, False); }

    static Window read_window(std::istream& in) {
        unsigned long w = 0;
        in >> w;
        return w;
    }

    /// A top-level window as an application with a window manager would leave it.
    Window create_window(unsigned long rgb, bool iconic, const std::string& klass, int x, int y,
                         const std::string& title) {
        Window w = XCreateSimpleWindow(d_, root_, x, y, 300, 200, 0, 0, rgb);
        XChangeProperty(d_, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        XChangeProperty(d_, w, XA_WM_NAME, atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        std::string name = klass;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        XClassHint hint{name.data(), const_cast<char*>(klass.c_str())};
        XSetClassHint(d_, w, &hint);
        long pid = static_cast<long>(getpid());
        XChangeProperty(d_, w, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        long state[2] = {iconic ? IconicState : NormalState, None};
        XChangeProperty(d_, w, atom("WM_STATE"), atom("WM_STATE"), 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(state), 2);
        if (iconic) {
            long hidden = static_cast<long>(atom("_NET_WM_STATE_HIDDEN"));
            XChangeProperty(d_, w, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&hidden), 1);
        } else {
            XMapRaised(d_, w);
        }
        XSync(d_, False);
        return w;
    }

    void send_client(Window w, Atom type, long data0) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = type;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = data0;
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(d_, w, False, NoEventMask, &ev);
        XSync(d_, False);
    }

    /// Docks icons that ask the tray for a place.
    void pump() {
        while (XPending(d_)) {
            XEvent ev;
            XNextEvent(d_, &ev);
            if (ev.type == ClientMessage && ev.xclient.message_type == atom("_NET_SYSTEM_TRAY_OPCODE") &&
                ev.xclient.data.l[1] == 0 /* SYSTEM_TRAY_REQUEST_DOCK */) {
                icon_ = static_cast<Window>(ev.xclient.data.l[2]);
                XReparentWindow(d_, icon_, tray_, 0, 0);
                XResizeWindow(d_, icon_, 32, 32);
                XMapWindow(d_, icon_);
                XSync(d_, False);
            }
        }
    }

    /// A mapped override-redirect window tall enough to be a menu (not a tooltip).
    bool popup_shown() {
        Window root_ret{}, parent_ret{};
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d_, root_, &root_ret, &parent_ret, &children, &count)) return false;
        std::unique_ptr<Window, XFreeDeleter> owned(children);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(d_, children[i], &a) && a.override_redirect &&
                a.map_state == IsViewable && a.height > 100)
                return true;
        }
        return false;
    }

    Window find(Window parent, const std::string& title) {
        Window root_ret{}, parent_ret{};
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d_, parent, &root_ret, &parent_ret, &children, &count)) return 0;
        std::unique_ptr<Window, XFreeDeleter> owned(children);
        // Toolkits keep small helper windows of the same title; the real one is the largest.
        Window best = 0;
        long best_area = 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (title_of(children[i]) != title || !XGetWindowAttributes(d_, children[i], &a)) continue;
            const long area = static_cast<long>(a.width) * a.height;
            if (area > best_area) {
                best = children[i];
                best_area = area;
            }
        }
        return best;
    }

    std::string title_of(Window w) {
        Atom type{};
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d_, w, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"), &type,
                               &format, &n, &after, &data) != Success)
            return {};
        std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
        return data ? std::string(reinterpret_cast<char*>(data), n) : std::string();
    }

    Display* d_;
    Window root_;
    Window tray_;
    Window icon_ = 0;
    Window check_ = 0;
};

}  // namespace

int main() {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "x11_probe: no display\n");
        return 1;
    }
    Probe probe(display.get());
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) std::cout << probe.run(line) << std::endl;
    return 0;
}
