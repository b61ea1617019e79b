// SPDX-License-Identifier: MIT
#include "x_inspect.h"

#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Asks an X server about windows given by number, over a connection opened afresh for each call
// and closed by its unique_ptr on every return. The functions that read first install
// ignore_errors, since Xlib's default handler ends the program on a protocol error. A failed
// request then comes back as null or false, and the caller gets false, an empty list or -1. The
// handler belongs to the whole process and stays in place after the call.
struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
typedef std::unique_ptr<Display, DisplayCloser> connection;

// Null when the display cannot be opened; unique_ptr does not run its deleter on null, so callers
// need only test the result.
connection open_display(const std::string& name)
{
    return connection(XOpenDisplay(name.c_str()));
}

// Errors (a window already gone) are answers here, not the end of the test.
int ignore_errors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

bool send_close(const std::string& display, long window)
{
    connection d = open_display(display);
    if (!d) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(d.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(d.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // This only queues the message; closing the connection on return flushes it to the server.
    XSendEvent(d.get(), Window(window), False, NoEventMask, &event);
    return true;
}

bool content_origin(const std::string& display, long window, int* x, int* y)
{
    connection d = open_display(display);
    if (!d) return false;
    XSetErrorHandler(ignore_errors);
    Window child;
    // Translating the window's own (0, 0) to the root gives the corner of its content, inside any
    // frame. Xlib insists on `child`, which is not used.
    return XTranslateCoordinates(d.get(), Window(window), DefaultRootWindow(d.get()), 0, 0, x, y, &child) ==
           True;
}

std::vector<std::string> property(const std::string& display, long window, const std::string& name)
{
    std::vector<std::string> out;
    connection d = open_display(display);
    if (!d) return out;
    XSetErrorHandler(ignore_errors);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Window target = window != 0 ? Window(window) : DefaultRootWindow(d.get());
    // The length is in units of 4 bytes, so 1 << 16 reads up to 256 KiB, and anything beyond is
    // left out. A property that is not set still returns Success, with null data.
    if (XGetWindowProperty(d.get(), target, XInternAtom(d.get(), name.c_str(), False), 0, 1 << 16, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) != Success ||
        data == nullptr)
        return out;
    if (type == XA_STRING && format == 8) {
        const char* p = reinterpret_cast<const char*>(data);
        // Parts are separated by zero bytes: "a\0b\0" has count 4 and gives parts at 0 and 2. Xlib
        // adds a zero byte after the data, so a last part without its own still ends.
        for (unsigned long at = 0; at < count; at += std::string(p + at).size() + 1) out.emplace_back(p + at);
    } else if (type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* atom_name = XGetAtomName(d.get(), atoms[i]);
            out.emplace_back(atom_name != nullptr ? atom_name : "");
            XFree(atom_name);
        }
    } else if (format == 32) {
        // Xlib hands over items of format 32 as C longs, even where a long has 64 bits; reading
        // them as uint32_t would give wrong values there.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) out.push_back(std::to_string(values[i]));
    }
    XFree(data);
    return out;
}

bool has_icon_pixmap(const std::string& display, long window)
{
    connection d = open_display(display);
    if (!d) return false;
    XSetErrorHandler(ignore_errors);
    XWMHints* hints = XGetWMHints(d.get(), Window(window));
    const bool has = hints != nullptr && (hints->flags & IconPixmapHint) && hints->icon_pixmap != None;
    XFree(hints);
    return has;
}

long count_pixels(const std::string& display, long window, int red, int green, int blue)
{
    connection d = open_display(display);
    if (!d) return -1;
    XSetErrorHandler(ignore_errors);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d.get(), Window(window), &attributes)) return -1;
    XImage* image = XGetImage(d.get(), Window(window), 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    // XGetImage fails when, for instance, the window is not mapped; -1 keeps that apart from a
    // count of 0.
    if (image == nullptr) return -1;
    // Red goes in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 255, 128, 0 is 0xFF8000.
    // The window's visual must lay out its pixels likewise; the top byte is masked off below.
    const unsigned long wanted =
        (unsigned long)(red) << 16 | (unsigned long)(green) << 8 | (unsigned long)(blue);
    long found = 0;
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            if ((XGetPixel(image, x, y) & 0xFFFFFF) == wanted) ++found;
    XDestroyImage(image);
    return found;
}
