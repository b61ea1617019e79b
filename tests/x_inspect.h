// SPDX-License-Identifier: MIT
// What the GUI tests ask of the X server directly, as a window manager or a
// task bar would: properties, where a window lies, the pixels it shows.
#ifndef TESTS_X_INSPECT_H
#define TESTS_X_INSPECT_H

#include <string>
#include <vector>

// Sends WM_DELETE_WINDOW, as a window manager's close button does.
bool send_close(const std::string& display, long window);

// Where the window's content lies on the screen; false when it is gone.
bool content_origin(const std::string& display, long window, int* x, int* y);

// A property as strings: the parts of a STRING list (WM_CLASS), the names
// of an ATOM list, or decimal CARDINALs; empty when it is not set. Window 0
// is the root window.
std::vector<std::string> property(const std::string& display, long window, const std::string& name);

// True when WM_HINTS carries an icon pixmap.
bool has_icon_pixmap(const std::string& display, long window);

// How many pixels of the window are exactly this colour.
long count_pixels(const std::string& display, long window, int red, int green, int blue);

#endif
