// SPDX-License-Identifier: MIT
#include "x11.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace kit::x11 {

namespace {

// Keeps one X connection, opened on first use, and serves it to the rest of this namespace. Events
// go through a map from window to target, which process_events consults; drawing goes through
// surface, which adds its origin to coordinates and takes fonts and colours from caches that last
// as long as the program. Functions that cannot work without a display end the program through
// display_or_exit, while process_events and query_pointer report that there is none. The maps have
// no lock of their own.
Display* the_display = nullptr;
bool tried = false;
std::map<::Window, event_target*> targets;
std::map<std::string, XftFont*> fonts;
std::map<uint32, XftColor> colours;

} // namespace

// The attempt is made once: a failure is remembered as nullptr and not retried, even if DISPLAY
// changes later.
Display* display()
{
    if (!tried) {
        tried = true;
        // Xlib needs this before its other calls if several threads are to use it.
        XInitThreads();
        the_display = XOpenDisplay(nullptr);
    }
    return the_display;
}

Display* display_or_exit()
{
    Display* d = display();
    if (d != nullptr) return d;
    const char* name = std::getenv("DISPLAY");
    if (name != nullptr && *name != '\0')
        std::fprintf(stderr, "%s: cannot open display %s\n", program_invocation_short_name, name);
    else
        std::fprintf(stderr, "%s: cannot open display\n", program_invocation_short_name);
    std::exit(1);
}

event_target::~event_target() = default;

// A second call for the same window replaces its target. The map holds a bare pointer, so
// remove_target must run before the target is deleted.
void add_target(::Window window, event_target* target)
{
    targets[window] = target;
}

void remove_target(::Window window)
{
    targets.erase(window);
}

int process_events()
{
    Display* d = display();
    if (d == nullptr) return 0;
    int handled = 0;
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        auto it = targets.find(event.xany.window);
        // The iterator is not used after this call, so a handler may remove its own window or
        // others from the map.
        if (it != targets.end()) it->second->HandleEvent(event);
        // Events without a target are counted too: the result tells how many were taken off the
        // queue.
        ++handled;
    }
    return handled;
}

Atom atom(const char* name)
{
    return XInternAtom(display_or_exit(), name, False);
}

bool query_pointer(int* x, int* y, unsigned* buttons)
{
    Display* d = display();
    if (d == nullptr) return false;
    ::Window root, child;
    int wx, wy;
    // X answers False when the pointer is on another screen than this root window.
    return XQueryPointer(d, DefaultRootWindow(d), &root, &child, x, y, &wx, &wy, buttons) == True;
}

XftFont* font_for(const BFont& font)
{
    Display* d = display_or_exit();
    const std::string file = font.File();
    // File and size together make the key, since an XftFont is opened for one pixel size. An empty
    // file stands for the "sans" fallback.
    const std::string key = file + "@" + std::to_string(font.Size());
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    XftFont* f = file.empty() ? XftFontOpen(d, DefaultScreen(d), XFT_FAMILY, XftTypeString, "sans",
                                            XFT_PIXEL_SIZE, XftTypeDouble, double(font.Size()), nullptr)
                              : XftFontOpen(d, DefaultScreen(d), XFT_FILE, XftTypeString, file.c_str(),
                                            XFT_PIXEL_SIZE, XftTypeDouble, double(font.Size()), nullptr);
    // A failed open is stored as nullptr as well, so it is not tried again at each string;
    // DrawString checks for it.
    fonts[key] = f;
    return f;
}

surface::surface(Drawable drawable, BPoint origin)
    : fDisplay(display_or_exit()), fDrawable(drawable), fOrigin(origin)
{
    const int screen = DefaultScreen(fDisplay);
    fDraw =
        XftDrawCreate(fDisplay, drawable, DefaultVisual(fDisplay, screen), DefaultColormap(fDisplay, screen));
    fGc = XCreateGC(fDisplay, drawable, 0, nullptr);
}

surface::~surface()
{
    XftDrawDestroy(fDraw);
    XFreeGC(fDisplay, fGc);
}

XftColor* surface::Colour(rgb_color c)
{
    // The key is 0xRRGGBB; alpha is left out, because colours are allocated opaque.
    const uint32 key = uint32(c.red) << 16 | uint32(c.green) << 8 | c.blue;
    auto it = colours.find(key);
    if (it != colours.end()) return &it->second;
    // Multiplying by 257 spreads 8 bits over 16 exactly: 0 stays 0 and 255 becomes 65535.
    XRenderColor render = {uint16(c.red * 257), uint16(c.green * 257), uint16(c.blue * 257), 0xFFFF};
    // References into a std::map survive later insertions, so the pointer handed out stays good.
    XftColor& colour = colours[key];
    const int screen = DefaultScreen(fDisplay);
    XftColorAllocValue(fDisplay, DefaultVisual(fDisplay, screen), DefaultColormap(fDisplay, screen), &render,
                       &colour);
    return &colour;
}

void surface::FillRect(BRect r, rgb_color c)
{
    // A rectangle's right and bottom edges belong to it: left 0 and right 9 have a Width of 9 but
    // cover 10 pixels, hence the + 1.
    XftDrawRect(fDraw, Colour(c), int(r.left + fOrigin.x), int(r.top + fOrigin.y), unsigned(r.Width() + 1),
                unsigned(r.Height() + 1));
}

void surface::StrokeRect(BRect r, rgb_color c)
{
    XSetForeground(fDisplay, fGc, Colour(c)->pixel);
    // No + 1 here: XDrawRectangle itself draws an outline one pixel wider and higher than the size
    // it is given.
    XDrawRectangle(fDisplay, fDrawable, fGc, int(r.left + fOrigin.x), int(r.top + fOrigin.y),
                   unsigned(r.Width()), unsigned(r.Height()));
}

void surface::StrokeLine(BPoint a, BPoint b, rgb_color c)
{
    XSetForeground(fDisplay, fGc, Colour(c)->pixel);
    XDrawLine(fDisplay, fDrawable, fGc, int(a.x + fOrigin.x), int(a.y + fOrigin.y), int(b.x + fOrigin.x),
              int(b.y + fOrigin.y));
}

void surface::DrawString(const char* text, BPoint baseline, const BFont& font, rgb_color high, rgb_color)
{
    XftFont* f = font_for(font);
    if (f == nullptr || text == nullptr) return;
    // The length is in bytes, not characters, as Xft expects for UTF-8. Xft blends the glyph edges
    // with what is already drawn, so the low colour goes unused.
    XftDrawStringUtf8(fDraw, Colour(high), f, int(baseline.x + fOrigin.x), int(baseline.y + fOrigin.y),
                      reinterpret_cast<const FcChar8*>(text), int(std::strlen(text)));
}

} // namespace kit::x11
