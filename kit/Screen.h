// SPDX-License-Identifier: MIT
// A screen of the display.
#ifndef KIT_SCREEN_H
#define KIT_SCREEN_H

#include "Rect.h"
#include "SupportDefs.h"

struct screen_id {
    int32 id;
};
const screen_id B_MAIN_SCREEN_ID = {0};

class BScreen {
  public:
    explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
    // Without a display there is no screen: not valid, and an empty frame.
    bool IsValid() const { return fFrame.IsValid(); }
    // (0, 0, width - 1, height - 1) of the main screen.
    BRect Frame() const { return fFrame; }

  private:
    BRect fFrame;
};

#endif
