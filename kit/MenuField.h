// SPDX-License-Identifier: MIT
// A label beside a button that shows a menu's superitem and opens the menu.
#ifndef KIT_MENU_FIELD_H
#define KIT_MENU_FIELD_H

#include <string>

#include "View.h"

class BMenu;
class BMenuItem;

class BMenuField : public BView {
  public:
    // The field owns the menu.
    BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
               uint32 resizing_mode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BMenuField() override;

    BMenu* Menu() const { return fMenu; }
    // The item whose label the button shows; the menu's superitem.
    BMenuItem* MenuItem() const { return fSuperitem; }
    const char* Label() const { return fLabel.c_str(); }
    void SetLabel(const char* label);
    void SetDivider(float divider);
    float Divider() const { return fDivider; }

    // The button, in the field's coordinates: from the divider, as wide as
    // the superitem's label needs.
    BRect ButtonFrame() const;
    // The frame, and the button where it reaches beyond it.
    BRect HitFrame() const override;

    void Draw(BRect update_rect) override;
    void MouseDown(BPoint where) override;
    // Space, Enter or Down opens the menu.
    void KeyDown(uint32 key) override;

  private:
    void OpenMenu(int32 highlight);

    std::string fLabel;
    BMenu* fMenu;
    BMenuItem* fSuperitem;
    float fDivider;
};

#endif
