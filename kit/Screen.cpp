// SPDX-License-Identifier: MIT
#include "Screen.h"

#include "private/backend.h"

// Turns the backend's pixel counts into inclusive edges; on failure the frame stays invalid.
BScreen::BScreen(screen_id)
{
    int width = 0, height = 0;
    if (kit::backend::screen_size(&width, &height)) fFrame = BRect(0, 0, float(width - 1), float(height - 1));
}
