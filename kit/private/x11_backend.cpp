// SPDX-License-Identifier: MIT
// The display behind the kit: X11, drawn with Xft, fonts found with
// fontconfig. Every call of the window system the kit makes is here.
#include "backend.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fontconfig/fontconfig.h>

#include "InterfaceDefs.h"
#include "app_icon.h"

namespace kit::backend {

// Implements the kit's display over a single X connection. open makes the connection;
// create_window makes a window, describes it to the window manager and records its target;
// process_events then takes X events off the queue, translates them and calls that target.
// Painting goes the other way: paint hands out a surface that collects drawing off screen and
// copies it to the window when destroyed. Calls that need the server test live first, so a lost
// connection turns them into no-ops, and the application's identity must be set before windows are
// made because it is read at their creation.
event_target::~event_target() = default;

namespace {

Display* the_display = nullptr;
// Set at the first attempt, whatever its outcome, so that open connects at most once.
bool tried = false;
// Set by Xlib's exit handler, which returns instead of ending the program:
// the display is then dead, and no further call goes to it.
volatile bool connection_lost = false;

// Bare pointers: a target must be taken out with destroy_window or forget_window before it is
// deleted.
std::map<window_id, event_target*> targets;
// Keyed by file and size; a font that failed to open is held as nullptr.
std::map<std::string, XftFont*> fonts;
// Keyed by 0xRRGGBB.
std::map<uint32, XftColor> colours;

std::string app_signature, app_program;
// Either empty or exactly icon_width * icon_height pixels; set_icon keeps this true, and the loops
// below index by it.
std::vector<uint32> icon_argb;
int icon_width = 0, icon_height = 0;

// Motif's hints, as window managers read them: which functions and
// decorations a window offers.
struct motif_hints {
    // Xlib takes 32-bit property data as an array of C longs, even where a long has 64 bits, so
    // these fields must stay long-sized and in this order.
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
};
// These say which of the fields below the window manager is to heed.
constexpr unsigned long motif_functions_flag = 1, motif_decorations_flag = 2;
constexpr unsigned long motif_func_resize = 2, motif_func_move = 4, motif_func_minimize = 8,
                        motif_func_maximize = 16, motif_func_close = 32;
constexpr unsigned long motif_decor_border = 2, motif_decor_resizeh = 4, motif_decor_title = 8,
                        motif_decor_menu = 16, motif_decor_minimize = 32, motif_decor_maximize = 64;
// Counts the fields of motif_hints; the two must change together, as XChangeProperty reads this
// many longs.
constexpr int motif_hints_longs = 5;

// Alpha at or above this shows in the icon's one-bit mask.
constexpr uint32 icon_mask_alpha = 128;

// Replaces Xlib's default handler, which prints a message and exits. When this returns, Xlib goes
// on to the exit handler, note_lost.
int ignore_io_error(Display*)
{
    return 0;
}

void note_lost(Display*, void*)
{
    connection_lost = true;
}

// Has to be asked again after calls that talk to the server, since any of them may be the one that
// finds the connection broken.
bool live()
{
    return the_display != nullptr && !connection_lost;
}

// Needs an open display. False asks the server to create the atom if no client has named it yet.
Atom atom(const char* name)
{
    return XInternAtom(the_display, name, False);
}

// A window class is the application's name with a capital first letter.
std::string class_of(const std::string& signature, const std::string& program)
{
    // "application/x-vnd.mirvane" becomes "Mirvane"; a signature that yields no name falls back on
    // the program's.
    std::string name = app_name(signature);
    if (name.empty()) name = program;
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = char(name[0] - 'a' + 'A');
    return name;
}

// The values are unsigned long for the same reason as in motif_hints: format 32 means longs on the
// client's side.
void set_cardinals(::Window w, const char* property, const std::vector<unsigned long>& values)
{
    XChangeProperty(the_display, w, atom(property), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), int(values.size()));
}

// WM_HINTS' icon: a pixmap of the screen's depth and a one-bit mask, for
// window managers that do not read _NET_WM_ICON. Only for the usual 24-bit
// true-colour screens, whose pixels are 0xRRGGBB.
void set_icon_pixmaps(::Window w, XWMHints* hints)
{
    const int screen = DefaultScreen(the_display);
    Visual* visual = DefaultVisual(the_display, screen);
    // On any other screen the hints are left without an icon, as writing 0xRRGGBB values there
    // would give wrong colours.
    if (icon_argb.empty() || DefaultDepth(the_display, screen) < 24 || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF)
        return;
    const auto width = unsigned(icon_width), height = unsigned(icon_height);
    // Made without data first: the 0 lets Xlib work out bytes_per_line, which the allocation below
    // needs.
    XImage* image = XCreateImage(the_display, visual, unsigned(DefaultDepth(the_display, screen)), ZPixmap, 0,
                                 nullptr, width, height, 32, 0);
    if (image == nullptr) return;
    // Must come from malloc, because XDestroyImage releases the data with the image.
    image->data = static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * height));
    if (image->data == nullptr) {
        XDestroyImage(image);
        return;
    }
    // Rows of a bitmap are padded to whole bytes: 48 pixels take 6 bytes, 20 take 3.
    const size_t mask_row = (width + 7) / 8;
    std::vector<char> mask(mask_row * height, 0);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const uint32 p = icon_argb[size_t(y) * width + x];
            // The alpha byte is cut off; the mask carries what remains of it.
            XPutPixel(image, int(x), int(y), p & 0xFFFFFF);
            // The lowest bit is the leftmost pixel, as XCreateBitmapFromData reads it: x = 10 sets
            // bit 2 of the row's byte 1.
            if (p >> 24 >= icon_mask_alpha) mask[y * mask_row + x / 8] |= char(1 << (x % 8));
        }
    const Pixmap pixmap = XCreatePixmap(the_display, w, width, height, unsigned(image->depth));
    GC gc = XCreateGC(the_display, pixmap, 0, nullptr);
    XPutImage(the_display, pixmap, gc, image, 0, 0, 0, 0, width, height);
    XFreeGC(the_display, gc);
    // The pixels are in the server's pixmap by now, so the image and its data can go.
    XDestroyImage(image);
    // The hints carry just the ids, so the pixmaps are not freed here: window managers read them
    // later.
    hints->icon_pixmap = pixmap;
    hints->icon_mask = XCreateBitmapFromData(the_display, w, mask.data(), width, height);
    hints->flags |= IconPixmapHint | IconMaskHint;
}

// What window managers and task bars read of a window.
void describe(::Window w, const window_request& request)
{
    // The older text properties take the title from here; _NET_WM_NAME below gives it again,
    // marked as UTF-8.
    XTextProperty name{};
    char* title = const_cast<char*>(request.title.c_str());
    XStringListToTextProperty(&title, 1, &name);
    XSizeHints* size = XAllocSizeHints();
    // The position is the content's, chosen by the program: static gravity
    // tells the window manager that the frame goes around it.
    size->flags = USPosition | PPosition | PWinGravity;
    size->x = request.x, size->y = request.y;
    size->win_gravity = StaticGravity;
    if (!request.resizable) {
        // Equal minimum and maximum sizes are how a client asks for a fixed size.
        size->flags |= PMinSize | PMaxSize;
        size->min_width = size->max_width = request.width;
        size->min_height = size->max_height = request.height;
    }
    XWMHints* hints = XAllocWMHints();
    hints->flags = InputHint | StateHint;
    // Tells the window manager that the window wants the keyboard focus given to it.
    hints->input = True;
    hints->initial_state = NormalState;
    set_icon_pixmaps(w, hints);
    XClassHint* class_hint = XAllocClassHint();
    // Locals, because class_hint points into them: they must live until XSetWMProperties has
    // copied the text.
    std::string instance = app_program, class_name = class_of(app_signature, app_program);
    class_hint->res_name = const_cast<char*>(instance.c_str());
    class_hint->res_class = const_cast<char*>(class_name.c_str());
    // Also sets WM_CLIENT_MACHINE and WM_LOCALE_NAME.
    XSetWMProperties(the_display, w, &name, &name, nullptr, 0, size, hints, class_hint);
    XFree(class_hint);
    XFree(hints);
    XFree(size);
    XFree(name.value);

    XChangeProperty(the_display, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(request.title.c_str()), int(request.title.size()));
    set_cardinals(w, "_NET_WM_PID", {static_cast<unsigned long>(::getpid())});
    if (!icon_argb.empty()) {
        // The property starts with width and height, then the pixels row by row, each widened to a
        // long: a 48 by 48 icon makes 2 + 2304 = 2306 values.
        std::vector<unsigned long> icon = {static_cast<unsigned long>(icon_width),
                                           static_cast<unsigned long>(icon_height)};
        icon.insert(icon.end(), icon_argb.begin(), icon_argb.end());
        set_cardinals(w, "_NET_WM_ICON", icon);
    }
    // With this protocol set, closing arrives as a ClientMessage, which translate turns into
    // close_asked; without it the window manager may cut the connection instead.
    Atom protocols[] = {atom("WM_DELETE_WINDOW")};
    XSetWMProtocols(the_display, w, protocols, 1);
    // A window of fixed size that cannot be zoomed is a utility window:
    // window managers offer it neither maximising nor full screen, which
    // some (openbox) give every normal window whatever its other hints say.
    const char* type_name = "_NET_WM_WINDOW_TYPE_NORMAL";
    // Dialog is tested first, so an alert of fixed size stays a dialog and does not become a
    // utility window.
    if (request.kind == window_kind::dialog)
        type_name = "_NET_WM_WINDOW_TYPE_DIALOG";
    else if (!request.resizable && !request.zoomable)
        type_name = "_NET_WM_WINDOW_TYPE_UTILITY";
    const Atom type = atom(type_name);
    XChangeProperty(the_display, w, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    // A window that may be both resized and zoomed gets no Motif hints, which leaves the window
    // manager's defaults in force.
    if (!request.resizable || !request.zoomable) {
        motif_hints motif{};
        motif.flags = motif_functions_flag | motif_decorations_flag;
        // The base set that remains in any case; resizing and zooming are added below, each as a
        // function together with its decoration.
        motif.functions = motif_func_move | motif_func_minimize | motif_func_close;
        motif.decorations = motif_decor_border | motif_decor_title | motif_decor_menu | motif_decor_minimize;
        if (request.resizable) {
            motif.functions |= motif_func_resize;
            motif.decorations |= motif_decor_resizeh;
        }
        if (request.zoomable) {
            motif.functions |= motif_func_maximize;
            motif.decorations |= motif_decor_maximize;
        }
        const Atom motif_atom = atom("_MOTIF_WM_HINTS");
        // The property's type is the same atom as its name.
        XChangeProperty(the_display, w, motif_atom, motif_atom, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&motif), motif_hints_longs);
    }
}

// The kit's code for a key; 0 for keys it does not pass on.
uint32 key_of(const XKeyEvent& e, bool* shift)
{
    *shift = (e.state & ShiftMask) != 0;
    // Index 0 is the key's unshifted symbol, so Shift does not change which key is reported; it is
    // told through `shift` alone. The cast is needed because Xlib takes a non-const pointer.
    switch (XLookupKeysym(const_cast<XKeyEvent*>(&e), 0)) {
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return B_TAB;
    case XK_space:
        return B_SPACE;
    case XK_Return:
    case XK_KP_Enter:
        return B_ENTER;
    case XK_Escape:
        return B_ESCAPE;
    case XK_Up:
    case XK_KP_Up:
        return B_UP_ARROW;
    case XK_Down:
    case XK_KP_Down:
        return B_DOWN_ARROW;
    default:
        return 0;
    }
}

// The kit's event for an X event; false when the kit has no use for it.
bool translate(const XEvent& x, event* e)
{
    switch (x.type) {
    case Expose:
        // count is the number of expose events still to follow. Acting on the last one alone gives
        // one repaint for a series: counts 2, 1, 0 make a single event.
        if (x.xexpose.count != 0) return false;
        e->type = event_type::expose;
        return true;
    case ButtonPress:
    case ButtonRelease:
        e->type = x.type == ButtonPress ? event_type::button_down : event_type::button_up;
        e->x = x.xbutton.x, e->y = x.xbutton.y;
        // X numbers left, middle and right 1, 2 and 3, as the kit's event does, so no mapping is
        // needed.
        e->button = int(x.xbutton.button);
        return true;
    case MotionNotify:
        e->type = event_type::motion;
        e->x = x.xmotion.x, e->y = x.xmotion.y;
        return true;
    case KeyPress:
        e->type = event_type::key_down;
        // A key the kit has no code for still goes out as key_down, with key 0; handlers have to
        // expect it.
        e->key = key_of(x.xkey, &e->shift);
        return true;
    case ConfigureNotify: {
        // A window manager's frame is the parent, so the event's
        // coordinates are the frame's; where the content lies on the
        // screen is asked of the server.
        ::Window child;
        e->type = event_type::moved;
        // The window's own (0, 0) is converted to root coordinates. This is a round trip to the
        // server and the window must still exist, which is why process_events checks for a target
        // first. A resize also arrives here, reported as a position alone.
        return XTranslateCoordinates(the_display, x.xconfigure.window, DefaultRootWindow(the_display), 0, 0,
                                     &e->x, &e->y, &child) == True;
    }
    case ClientMessage:
        // Other client messages share this event type; the first data item tells them apart.
        if (Atom(x.xclient.data.l[0]) != atom("WM_DELETE_WINDOW")) return false;
        e->type = event_type::close_asked;
        return true;
    // The window's id is no longer valid on the server, so the owner should follow with
    // forget_window rather than destroy_window.
    case DestroyNotify:
        e->type = event_type::gone;
        return true;
    // Among those dropped here are the NoExpose events that the copy in buffered_surface's
    // destructor brings about.
    default:
        return false;
    }
}

// Needs a live display. The result belongs to the cache and must not be closed by the caller; it
// may be nullptr.
XftFont* font_for(const BFont& font)
{
    const std::string file = font.File();
    const std::string key = file + "@" + std::to_string(font.Size());
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    const int screen = DefaultScreen(the_display);
    XftFont* f = file.empty() ? XftFontOpen(the_display, screen, XFT_FAMILY, XftTypeString, "sans",
                                            XFT_PIXEL_SIZE, XftTypeDouble, double(font.Size()), nullptr)
                              : XftFontOpen(the_display, screen, XFT_FILE, XftTypeString, file.c_str(),
                                            XFT_PIXEL_SIZE, XftTypeDouble, double(font.Size()), nullptr);
    // Failures are remembered too, which spares a new search of the fonts at each string drawn.
    fonts[key] = f;
    return f;
}

// The pointer stays valid while other colours are added, since a std::map does not move its
// elements.
XftColor* colour_of(rgb_color c)
{
    const uint32 key = uint32(c.red) << 16 | uint32(c.green) << 8 | c.blue;
    auto it = colours.find(key);
    if (it != colours.end()) return &it->second;
    // 257 maps the 8-bit range exactly onto 16 bits: 128 becomes 32896 and 255 becomes 65535.
    XRenderColor render = {uint16(c.red * 257), uint16(c.green * 257), uint16(c.blue * 257), 0xFFFF};
    XftColor& colour = colours[key];
    const int screen = DefaultScreen(the_display);
    XftColorAllocValue(the_display, DefaultVisual(the_display, screen), DefaultColormap(the_display, screen),
                       &render, &colour);
    return &colour;
}

// Draws on an off-screen pixmap with Xft and puts it on the window when it
// goes, so that a window never shows half a painting.
class buffered_surface : public drawing_surface {
  public:
    // A new pixmap's contents are undefined, so the caller has to cover the whole area, usually by
    // filling the background first. Width and height must be positive; paint sees to that.
    buffered_surface(::Window window, int width, int height)
        : fWindow(window), fWidth(unsigned(width)), fHeight(unsigned(height))
    {
        const int screen = DefaultScreen(the_display);
        // The pixmap takes the screen's depth because XCopyArea requires both sides to have the
        // same depth.
        fPixmap =
            XCreatePixmap(the_display, window, fWidth, fHeight, unsigned(DefaultDepth(the_display, screen)));
        fDraw = XftDrawCreate(the_display, fPixmap, DefaultVisual(the_display, screen),
                              DefaultColormap(the_display, screen));
        fGc = XCreateGC(the_display, fPixmap, 0, nullptr);
    }
    ~buffered_surface() override
    {
        // The copy has to come before the pixmap is freed. The connection may have been lost while
        // drawing, hence the new check.
        if (live()) XCopyArea(the_display, fPixmap, fWindow, fGc, 0, 0, fWidth, fHeight, 0, 0);
        XftDrawDestroy(fDraw);
        XFreeGC(the_display, fGc);
        XFreePixmap(the_display, fPixmap);
        // Without this the finished painting could sit in Xlib's buffer until the next request is
        // sent.
        XFlush(the_display);
    }

    void FillRect(BRect r, rgb_color c) override
    {
        // Width is right minus left and both edges are covered: a rectangle from 0 to 9 fills 10
        // pixels.
        XftDrawRect(fDraw, colour_of(c), int(r.left), int(r.top), unsigned(r.Width() + 1),
                    unsigned(r.Height() + 1));
    }
    void StrokeRect(BRect r, rgb_color c) override
    {
        XSetForeground(the_display, fGc, colour_of(c)->pixel);
        // X draws outlines one pixel beyond the given size, so the right and bottom edges already
        // land on r.right and r.bottom.
        XDrawRectangle(the_display, fPixmap, fGc, int(r.left), int(r.top), unsigned(r.Width()),
                       unsigned(r.Height()));
    }
    void StrokeLine(BPoint a, BPoint b, rgb_color c) override
    {
        XSetForeground(the_display, fGc, colour_of(c)->pixel);
        XDrawLine(the_display, fPixmap, fGc, int(a.x), int(a.y), int(b.x), int(b.y));
    }
    void DrawString(const char* text, BPoint baseline, const BFont& font, rgb_color high, rgb_color) override
    {
        XftFont* f = font_for(font);
        if (f == nullptr || text == nullptr) return;
        // Coordinates name the baseline, not the top of the text, and the length is counted in
        // bytes.
        XftDrawStringUtf8(fDraw, colour_of(high), f, int(baseline.x), int(baseline.y),
                          reinterpret_cast<const FcChar8*>(text), int(std::strlen(text)));
    }

  private:
    ::Window fWindow;
    unsigned fWidth, fHeight;
    Pixmap fPixmap;
    XftDraw* fDraw;
    GC fGc;
};

// A surface for a window that is gone: paints nothing.
class null_surface : public drawing_surface {
  public:
    // Empty bodies let callers draw without testing anything: paint answers a usable object in
    // each case.
    void FillRect(BRect, rgb_color) override {}
    void StrokeRect(BRect, rgb_color) override {}
    void StrokeLine(BPoint, BPoint, rgb_color) override {}
    void DrawString(const char*, BPoint, const BFont&, rgb_color, rgb_color) override {}
};

} // namespace

bool open()
{
    if (!tried) {
        tried = true;
        // Has to precede the other Xlib calls for the library to be usable from several threads.
        XInitThreads();
        the_display = XOpenDisplay(nullptr);
        if (the_display != nullptr) {
            // Both handlers are needed: the first keeps Xlib from ending the program with its own
            // message, the second records the loss and returns.
            XSetIOErrorHandler(ignore_io_error);
            XSetIOErrorExitHandler(the_display, note_lost, nullptr);
        }
    }
    // Stays true after the connection is lost; lost and live tell that case.
    return the_display != nullptr;
}

std::string display_name()
{
    const char* name = std::getenv("DISPLAY");
    return name != nullptr ? name : "";
}

bool lost()
{
    return connection_lost;
}

// Windows already made keep the properties they were given; describe reads these strings once per
// window.
void set_application(const std::string& signature, const std::string& program)
{
    app_signature = signature;
    app_program = program;
}

void set_icon(std::vector<uint32> argb, int width, int height)
{
    // A size that does not match is ignored and leaves the earlier icon in place: 48 by 48 needs
    // exactly 2304 pixels.
    if (width <= 0 || height <= 0 || argb.size() != size_t(width) * size_t(height)) return;
    icon_argb = std::move(argb);
    icon_width = width, icon_height = height;
}

// The new window is not visible until show_window. Width and height must be at least 1, as X
// refuses a window without area.
window_id create_window(const window_request& request, event_target* target)
{
    if (!live()) return 0;
    const int screen = DefaultScreen(the_display);
    XSetWindowAttributes attributes{};
    // The server fills newly exposed parts with this colour before the expose event is handled.
    attributes.background_pixel = WhitePixel(the_display, screen);
    unsigned long mask = CWBackPixel | CWEventMask;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask;
    if (request.kind == window_kind::popup) {
        // Keeps the window manager out: it neither decorates nor moves the popup, so x and y hold
        // exactly.
        attributes.override_redirect = True;
        // Pointer motion is asked for in popups alone; other windows do not receive motion events.
        attributes.event_mask |= PointerMotionMask;
        mask |= CWOverrideRedirect;
    } else {
        // Brings the ConfigureNotify and DestroyNotify events behind moved and gone. Popups do not
        // select it, so they get neither.
        attributes.event_mask |= StructureNotifyMask;
    }
    const ::Window w = XCreateWindow(the_display, RootWindow(the_display, screen), request.x, request.y,
                                     unsigned(request.width), unsigned(request.height), 0, CopyFromParent,
                                     InputOutput, CopyFromParent, mask, &attributes);
    if (request.kind == window_kind::popup)
        XStoreName(the_display, w, request.title.c_str());
    else
        describe(w, request);
    // Soon enough for the first events, as they wait in the queue until process_events runs.
    targets[w] = target;
    return w;
}

void destroy_window(window_id window)
{
    // Done before the test for a live connection, so that the target is dropped even when the
    // window can no longer be destroyed. Events still queued for it then find no entry.
    targets.erase(window);
    if (!live() || window == 0) return;
    XDestroyWindow(the_display, window);
    XFlush(the_display);
}

void forget_window(window_id window)
{
    // Sends nothing to the server: naming a window that no longer exists would raise an X error.
    targets.erase(window);
}

void show_window(window_id window)
{
    if (!live() || window == 0) return;
    // Raises the window as well, so a menu opens above what is already there.
    XMapRaised(the_display, window);
    XFlush(the_display);
}

void hide_window(window_id window)
{
    if (!live() || window == 0) return;
    // Unmapping keeps the window and its target, so show_window can bring it back.
    XUnmapWindow(the_display, window);
    XFlush(the_display);
}

void move_window(window_id window, int x, int y)
{
    if (!live() || window == 0) return;
    XMoveWindow(the_display, window, x, y);
    XFlush(the_display);
}

void resize_window(window_id window, int width, int height)
{
    if (!live() || window == 0) return;
    XResizeWindow(the_display, window, unsigned(width), unsigned(height));
    XFlush(the_display);
}

void grab_input(window_id window)
{
    if (!live() || window == 0) return;
    // False for owner_events sends all pointer events to this window, with coordinates relative to
    // it; a press outside a menu therefore reaches the menu and can lie outside its bounds. X
    // grants a grab just to a viewable window, so show_window goes first.
    XGrabPointer(the_display, window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XGrabKeyboard(the_display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(the_display);
}

void release_input()
{
    if (!live()) return;
    XUngrabPointer(the_display, CurrentTime);
    XUngrabKeyboard(the_display, CurrentTime);
    // Sent at once, because other programs get no input while the grab lasts.
    XFlush(the_display);
}

std::unique_ptr<drawing_surface> paint(window_id window, int width, int height)
{
    // An empty size also ends here, since a pixmap cannot have zero width or height.
    if (!live() || window == 0 || width <= 0 || height <= 0) return std::make_unique<null_surface>();
    return std::make_unique<buffered_surface>(window, width, height);
}

int process_events()
{
    int handled = 0;
    // Tested again in each round, as a handler or the read itself may find the connection lost.
    while (live() && XPending(the_display) > 0) {
        XEvent x;
        XNextEvent(the_display, &x);
        // Counted before the lookup, so the result includes events that are dropped.
        ++handled;
        // Looked up afresh for each event: handling one may close a window.
        // An event of a window already destroyed is dropped before it is
        // translated, which may ask the server about a window it has
        // forgotten: the X error would end the program.
        auto it = targets.find(x.xany.window);
        if (it == targets.end()) continue;
        event e{};
        // `it` is not touched after the handler returns, since the handler may have erased it.
        if (translate(x, &e)) it->second->HandleEvent(e);
    }
    return handled;
}

void wait(int wake_fd)
{
    if (!live()) return;
    XFlush(the_display);
    // Events Xlib has already read sit in its own queue, where poll cannot see them; without this
    // check the wait could last although there is work. The second test catches a loss noticed by
    // the flush or the read.
    if (XPending(the_display) > 0 || !live()) return;
    // There is no time limit. A negative wake_fd leaves just the connection to wait on. A signal
    // can end the wait early and the pipe is not drained here, so the caller's loop has to look
    // for itself what has happened.
    pollfd fds[2] = {{ConnectionNumber(the_display), POLLIN, 0}, {wake_fd, POLLIN, 0}};
    ::poll(fds, wake_fd >= 0 ? 2 : 1, -1);
}

bool screen_size(int* width, int* height)
{
    // Opens the connection if need be, so this works before the first window is made.
    if (!open() || !live()) return false;
    const int screen = DefaultScreen(the_display);
    *width = DisplayWidth(the_display, screen);
    *height = DisplayHeight(the_display, screen);
    return true;
}

bool query_pointer(int* x, int* y, uint32* buttons)
{
    if (!open() || !live()) return false;
    ::Window root, child;
    int wx, wy;
    unsigned mask = 0;
    // X answers False when the pointer is on another screen; `buttons` is then left as it was.
    if (XQueryPointer(the_display, DefaultRootWindow(the_display), &root, &child, x, y, &wx, &wy, &mask) !=
        True)
        return false;
    *buttons = 0;
    // X counts the middle button as 2 and the right one as 3, so Button3 is the secondary and
    // Button2 the tertiary.
    if (mask & Button1Mask) *buttons |= B_PRIMARY_MOUSE_BUTTON;
    if (mask & Button3Mask) *buttons |= B_SECONDARY_MOUSE_BUTTON;
    if (mask & Button2Mask) *buttons |= B_TERTIARY_MOUSE_BUTTON;
    return true;
}

// Works without a display, as fontconfig needs no connection. An empty result makes font_for open
// "sans" by family.
std::string font_file(const std::string& family, const std::string& style)
{
    std::string file;
    if (!FcInit()) return file;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
    // Fontconfig requires both substitutions before a match: the first applies the user's
    // configuration, the second fills in what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    // Gives the closest font rather than an exact one, so an unknown family usually still yields a
    // file.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* path = nullptr;
    // The path belongs to `match`, so it is copied into the string before the pattern is
    // destroyed.
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
        file = reinterpret_cast<const char*>(path);
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

} // namespace kit::backend
