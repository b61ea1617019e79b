// SPDX-License-Identifier: MIT
#include "x_close.h"

#include <X11/Xlib.h>

// Sends a window the WM_PROTOCOLS message that asks it to close, over a connection opened for this
// call; closing the connection flushes the request. True means that the display opened, not that
// the window closed.
bool send_close(const std::string& display, long window)
{
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, Window(window), False, NoEventMask, &event);
    XCloseDisplay(d);
    return true;
}
