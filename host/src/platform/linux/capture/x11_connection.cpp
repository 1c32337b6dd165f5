#include "platform/linux/capture/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <mutex>

namespace zelvo::linux_host::capture {

namespace {

thread_local int recorded_errors = 0;

// Xlib's default handler ends the process on any error, and errors are ordinary here:
// a window may close between listing it and asking about it. Qt installs a handler
// that ignores them; this one ignores them too and counts them for the thread whose
// connection received them.
int record_error(Display*, XErrorEvent*) {
    ++recorded_errors;
    return 0;
}

struct XFreeDeleter {
    void operator()(unsigned char* p) const {
        if (p) XFree(p);
    }
};

}  // namespace

std::unique_ptr<X11Connection> X11Connection::open() {
    static std::once_flag installed;
    std::call_once(installed, [] { XSetErrorHandler(record_error); });
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    return std::unique_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::~X11Connection() { XCloseDisplay(display_); }

Atom X11Connection::atom(const char* name) { return XInternAtom(display_, name, False); }

bool X11Connection::sync_ok() {
    XSync(display_, False);
    const bool ok = recorded_errors == 0;
    recorded_errors = 0;
    return ok;
}

void X11Connection::clear_errors() {
    XSync(display_, False);
    recorded_errors = 0;
}

namespace {

struct Property {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    std::unique_ptr<unsigned char, XFreeDeleter> data;
};

std::optional<Property> read_property(Display* display, Window window, Atom property, Atom type) {
    Property p;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Up to 4 MiB (the length is in 32-bit units): a whole title, never a cut one.
    if (XGetWindowProperty(display, window, property, 0, 1L << 20, False, type, &p.type, &p.format, &p.count,
                           &after, &data) != Success)
        return std::nullopt;
    p.data.reset(data);
    if (p.type == None || (type != AnyPropertyType && p.type != type)) return std::nullopt;
    return p;
}

}  // namespace

std::optional<std::vector<unsigned long>> X11Connection::cardinals(Window window, Atom property, Atom type) {
    auto p = read_property(display_, window, property, type);
    if (!p || p->format != 32) return std::nullopt;
    if (!p->data) return std::vector<unsigned long>();
    const auto* items = reinterpret_cast<const unsigned long*>(p->data.get());
    return std::vector<unsigned long>(items, items + p->count);
}

std::optional<std::string> X11Connection::bytes(Window window, Atom property, Atom type) {
    auto p = read_property(display_, window, property, type);
    if (!p || p->format != 8) return std::nullopt;
    if (!p->data) return std::string();
    return std::string(reinterpret_cast<const char*>(p->data.get()), p->count);
}

std::optional<std::string> X11Connection::title(Window window) {
    if (auto name = bytes(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"))) return name;
    XTextProperty text{};
    if (!XGetWMName(display_, window, &text)) return std::nullopt;
    std::unique_ptr<unsigned char, XFreeDeleter> owned(text.value);
    if (!text.value || text.format != 8) return std::nullopt;
    const std::string raw(reinterpret_cast<const char*>(text.value), text.nitems);
    if (text.encoding == atom("UTF8_STRING")) return raw;
    if (text.encoding == XA_STRING) {  // ISO 8859-1
        std::string utf8;
        for (unsigned char c : raw) {
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else {
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return utf8;
    }
    // COMPOUND_TEXT and the like: Xlib knows them.
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display_, &text, &list, &count) < Success || !list) return std::nullopt;
    std::string utf8;
    for (int i = 0; i < count; ++i) utf8 += list[i];
    XFreeStringList(list);
    return utf8;
}

}  // namespace zelvo::linux_host::capture
