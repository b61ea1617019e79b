// SPDX-License-Identifier: MIT
#include "SpriteView.h"

#include <Font.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Messenger.h>
#include <PopUpMenu.h>
#include <TranslatorAddOn.h>

#include "ColorSpaces.h"
#include "PrefsLoader.h"

namespace {

// Key of the int32 that carries a colour space: the constructor puts it in each menu item's
// message, and SetSettings and SelectColorSpace read it back.
const char space_field[] = "space";
const char menu_label[] = "Color Space";
const char title_text[] = "RiscOSMirvane";
const char version_text[] = "v 1.00 31 Dec 1998";
const char credits_text[] = "Reads RISC OS sprite files as bitmaps";
constexpr float divider_gap = 16;

const BRect config_frame(0, 0, 220, 100);
const BRect field_frame(8, 70, 100, 90);
// B_FOLLOW_LEFT | B_FOLLOW_RIGHT | B_FOLLOW_TOP.
const uint32 field_resizing_mode = 0x1616;

} // namespace

SpriteView::SpriteView(const BRect& frame, const char* name, uint32 resizing_mode, uint32 flags)
    : BView(frame, name, resizing_mode, flags)
{
    SetViewColor(220, 220, 220, 0);
    menu = new BPopUpMenu(menu_label, true, true, B_ITEMS_IN_COLUMN);
    for (const color_space_entry& item : color_spaces) {
        BMessage* message = new BMessage(SPRITE_SPACE_MESSAGE);
        message->AddInt32(space_field, item.space);
        menu->AddItem(new BMenuItem(item.label, message, 0));
    }
    menu_field = new BMenuField(field_frame, "Color Space Field", menu_label, menu, field_resizing_mode,
                                B_WILL_DRAW | B_NAVIGABLE);
    menu_field->SetViewColor(ViewColor());
    // The divider is the label's width in this view's font plus the gap, so the menu starts to the
    // right of its label.
    menu_field->SetDivider(StringWidth(menu_label) + divider_gap);
    AddChild(menu_field);
    // Has to follow the menu field's construction, which places the menu in a menu bar and so
    // gives it the superitem whose label is set.
    SelectColorSpace(color_space(prefs.color_space.load()));
}

SpriteView::~SpriteView() = default;

void SpriteView::AllAttached()
{
    BView::AllAttached();
    // Targets wait until the view is attached, because a messenger to a view needs the looper that
    // the view gets from its window.
    for (int32 i = 0; i < menu->CountItems(); ++i) menu->ItemAt(i)->SetTarget(BMessenger(this));
}

void SpriteView::MessageReceived(BMessage* message)
{
    if (message->what == SPRITE_SPACE_MESSAGE)
        SetSettings(message);
    else
        BView::MessageReceived(message);
}

void SpriteView::SetSettings(BMessage* message)
{
    int32 space;
    // A message without the field leaves both the setting and its changed flag as they were.
    if (message == nullptr || message->FindInt32(space_field, &space) != B_OK) return;
    prefs.color_space = space;
    SelectColorSpace(color_space(space));
    // Nothing is written to disk here; the flag makes the PrefsLoader destructor save the file.
    prefs.changed = true;
}

void SpriteView::SelectColorSpace(color_space space)
{
    // When no item carries the value, the loop runs out and the previous label stays.
    for (int32 i = 0; i < menu->CountItems(); ++i) {
        BMenuItem* item = menu->ItemAt(i);
        int32 value;
        if (item->Message() == nullptr || item->Message()->FindInt32(space_field, &value) != B_OK) continue;
        if (value == space) {
            menu->Superitem()->SetLabel(item->Label());
            return;
        }
    }
}

void SpriteView::Draw(BRect)
{
    // Matches the view colour, so that the smoothed edges of the text blend into the background.
    SetLowColor(220, 220, 220, 255);
    SetHighColor(0, 0, 0, 255);
    SetFont(be_bold_font, B_FONT_ALL);
    DrawString(title_text, BPoint(8, 20));
    SetFont(be_plain_font, B_FONT_ALL);
    DrawString(version_text, BPoint(8, 40));
    DrawString(credits_text, BPoint(8, 56));
}

status_t MakeConfig(BMessage* extension, BView** view, BRect* extent)
{
    if (view == nullptr || extent == nullptr) return B_BAD_VALUE;
    SpriteView* settings = new SpriteView(config_frame, "Mirvane Settings", B_FOLLOW_ALL, B_WILL_DRAW);
    *view = settings;
    *extent = settings->Bounds();
    // Goes through SetSettings, so a space supplied by the host replaces the current setting and
    // marks it changed, just as a menu choice does.
    if (extension != nullptr) settings->SetSettings(extension);
    return B_OK;
}
