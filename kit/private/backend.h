// SPDX-License-Identifier: MIT
// What windows, menus, alerts and the application loop need of the
// display, in the kit's own terms: one connection, windows by number,
// events already translated, painting through a drawing surface. The one
// implementation speaks X11 (x11_backend.cpp); nothing else in the kit
// includes a header of the window system.
#ifndef KIT_PRIVATE_BACKEND_H
#define KIT_PRIVATE_BACKEND_H

#include <memory>
#include <string>
#include <vector>

#include "DrawingSurface.h"
#include "SupportDefs.h"

namespace kit::backend {

// A window on the display; 0 is none.
typedef unsigned long window_id;

enum class event_type {
    expose,      // the window needs painting
    button_down, // `button` pressed at (x, y)
    button_up,   // `button` released at (x, y)
    motion,      // the pointer moved to (x, y)
    key_down,    // `key` pressed, with `shift`
    moved,       // the content now lies at (x, y) on the screen
    close_asked, // the user asked the window manager to close it
    gone,        // destroyed from outside
};

struct event {
    event_type type;
    int x = 0, y = 0;
    int button = 0; // 1 primary, 2 tertiary (middle), 3 secondary
    uint32 key = 0; // B_TAB, B_ENTER, B_SPACE, B_ESCAPE, B_UP_ARROW, B_DOWN_ARROW; 0 for the rest
    bool shift = false;
};

class event_target {
  public:
    virtual ~event_target();
    virtual void HandleEvent(const event& e) = 0;
};

enum class window_kind {
    titled, // an application window, decorated by the window manager
    popup,  // a menu: no decoration, placed exactly, above the rest
    dialog, // an alert
};

struct window_request {
    int x = 0, y = 0;          // the content's top left corner on the screen
    int width = 1, height = 1; // the content's size
    std::string title;
    window_kind kind = window_kind::titled;
    bool resizable = true; // false: the window manager offers no resizing
    bool zoomable = true;  // false: no maximising, no full screen
};

// Opens the connection once; false when there is no display. Safe to call
// again: later calls answer what the first found.
bool open();
// The display that was asked for, as the user named it ("" when none).
std::string display_name();
// True once the connection has been lost; every call below then does nothing.
bool lost();

// Who the windows belong to, for window managers and task bars: the
// application's signature, its program name and its icon (ARGB pixels,
// row by row). Set before windows are made.
void set_application(const std::string& signature, const std::string& program);
void set_icon(std::vector<uint32> argb, int width, int height);

window_id create_window(const window_request& request, event_target* target);
void destroy_window(window_id window);
// Stops sending a window's events, for one already destroyed from outside.
void forget_window(window_id window);
void show_window(window_id window);
void hide_window(window_id window);
void move_window(window_id window, int x, int y);
void resize_window(window_id window, int width, int height);

// A popup's hold on the pointer and keyboard, until released.
void grab_input(window_id window);
void release_input();

// Paints a window: draws on an off-screen buffer of the window's size, put
// on the window when the surface is destroyed.
std::unique_ptr<drawing_surface> paint(window_id window, int width, int height);

// Delivers every event already received; returns how many.
int process_events();
// Sends what is buffered and waits until an event arrives or `wake_fd`
// becomes readable.
void wait(int wake_fd);

// The screen's size in pixels; false without a display.
bool screen_size(int* width, int* height);
// The pointer on the screen and its buttons (B_*_MOUSE_BUTTON bits).
bool query_pointer(int* x, int* y, uint32* buttons);

// The font file the font configuration gives for a family and style; ""
// when none.
std::string font_file(const std::string& family, const std::string& style);

} // namespace kit::backend

#endif
