// SPDX-License-Identifier: MIT
// A menu that pops up from a menu field.
#ifndef KIT_POP_UP_MENU_H
#define KIT_POP_UP_MENU_H

#include "Menu.h"

class BPopUpMenu : public BMenu {
  public:
    explicit BPopUpMenu(const char* title, bool radio_mode = true, bool label_from_marked = true,
                        menu_layout layout = B_ITEMS_IN_COLUMN)
        : BMenu(title, layout)
    {
        SetRadioMode(radio_mode);
        SetLabelFromMarked(label_from_marked);
    }
};

#endif
