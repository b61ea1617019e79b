// SPDX-License-Identifier: MIT
// Closing a window the way its close button does, kept apart from the
// tests since Xlib's macros clash with GoogleTest's names.
#ifndef TESTS_X_CLOSE_H
#define TESTS_X_CLOSE_H

#include <string>

// Sends WM_DELETE_WINDOW to `window` on `display`; false when the display
// cannot be opened.
bool send_close(const std::string& display, long window);

#endif
