// SPDX-License-Identifier: MIT
// The add-on run as a program: the settings view in a window of its own.
#ifndef MIRVANE_MAIN_H
#define MIRVANE_MAIN_H

#include <Window.h>

class SpriteWindow : public BWindow {
  public:
    explicit SpriteWindow(BRect frame);
    // Asks the application to quit: closing the window ends the program.
    ~SpriteWindow() override;
};

#endif
