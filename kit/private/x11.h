// SPDX-License-Identifier: MIT
// The display behind windows, menus and alerts: one connection, opened on
// first use, and the routing of its events.
#ifndef KIT_PRIVATE_X11_H
#define KIT_PRIVATE_X11_H

#include <string>

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include "DrawingSurface.h"

namespace kit::x11 {

// nullptr when no display can be opened.
Display* display();
// The display, or the program ends with "NAME: cannot open display" and
// exit code 1.
Display* display_or_exit();

class event_target {
  public:
    virtual ~event_target();
    virtual void HandleEvent(const XEvent& event) = 0;
};

void add_target(::Window window, event_target* target);
void remove_target(::Window window);
// Handles every event already queued; returns how many.
int process_events();

Atom atom(const char* name);

// The pointer on the screen; false without a display.
bool query_pointer(int* x, int* y, unsigned* buttons);

// Draws on a window or pixmap with Xft, offset by `origin`.
class surface : public drawing_surface {
  public:
    surface(Drawable drawable, BPoint origin);
    ~surface() override;
    void SetOrigin(BPoint origin) { fOrigin = origin; }

    void FillRect(BRect rect, rgb_color colour) override;
    void StrokeRect(BRect rect, rgb_color colour) override;
    void StrokeLine(BPoint from, BPoint to, rgb_color colour) override;
    void DrawString(const char* text, BPoint baseline, const BFont& font, rgb_color high,
                    rgb_color low) override;

  private:
    XftColor* Colour(rgb_color colour);
    Display* fDisplay;
    Drawable fDrawable;
    XftDraw* fDraw;
    GC fGc;
    BPoint fOrigin;
};

XftFont* font_for(const BFont& font);

} // namespace kit::x11

#endif
