// SPDX-License-Identifier: MIT
#include "Screen.h"

#include "private/x11.h"

BScreen::BScreen(screen_id)
{
    Display* d = kit::x11::display();
    if (d == nullptr) return;
    const int screen = DefaultScreen(d);
    fFrame = BRect(0, 0, float(DisplayWidth(d, screen) - 1), float(DisplayHeight(d, screen) - 1));
}
