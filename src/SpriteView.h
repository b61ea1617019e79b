// SPDX-License-Identifier: MIT
// The settings view: a menu of the six output colour spaces, and the
// translator's title, version and credits.
#ifndef MIRVANE_SPRITE_VIEW_H
#define MIRVANE_SPRITE_VIEW_H

#include <GraphicsDefs.h>
#include <Message.h>
#include <View.h>

class BMenuField;
class BPopUpMenu;

// 'spr=': the message each menu item sends, with the int32 "space".
const uint32 SPRITE_SPACE_MESSAGE = 0x7370723D;

class SpriteView : public BView {
  public:
    SpriteView(const BRect& frame, const char* name, uint32 resizing_mode, uint32 flags);
    ~SpriteView() override;

    void MessageReceived(BMessage* message) override;
    void AllAttached() override;
    void Draw(BRect update_rect) override;

    // Stores the message's "space" in the setting and marks it changed.
    void SetSettings(BMessage* message);
    // Shows the label of the item for `space` in the menu field.
    void SelectColorSpace(color_space space);

    BPopUpMenu* menu;
    BMenuField* menu_field;
};

#endif
