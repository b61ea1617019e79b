// SPDX-License-Identifier: MIT
#include "MenuField.h"

#include "Menu.h"
#include "MenuItem.h"

namespace {

// Draws a label with a button beside it and opens the menu from that button by mouse or key. The
// button's rectangle is not stored: ButtonFrame works it out from the superitem's current label,
// and drawing, hit testing and opening all ask it. A change of that label therefore needs only a
// redraw, which the superitem requests through the fShownBy pointer set in the constructor.
constexpr float label_inset = 2;
constexpr float button_text_inset = 6;
constexpr float arrow_width = 14;
const rgb_color button_face = {245, 245, 245, 255};
const rgb_color button_edge = {120, 120, 120, 255};
const rgb_color text_colour = {0, 0, 0, 255};

} // namespace

// The divider is measured from fLabel, so fLabel must stay declared before fDivider. As the text
// starts at label_inset (2), the added 5 leaves a gap of 3 before the button.
BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu, uint32 resizing_mode,
                       uint32 flags)
    : BView(frame, name, resizing_mode, flags), fLabel(label != nullptr ? label : ""), fMenu(menu),
      fSuperitem(new BMenuItem(menu)), fDivider(StringWidth(fLabel.c_str()) + 5)
{
    fSuperitem->fShownBy = this;
}

BMenuField::~BMenuField()
{
    // The superitem deletes its submenu, which is fMenu, so deleting fMenu here as well would free
    // it twice.
    delete fSuperitem;
}

void BMenuField::SetLabel(const char* label)
{
    fLabel = label != nullptr ? label : "";
    Invalidate();
}

void BMenuField::SetDivider(float divider)
{
    fDivider = divider;
    Invalidate();
}

BRect BMenuField::ButtonFrame() const
{
    // With the divider at 80 and a label 40 wide, the right edge is 80 + 6 + 40 + 14 = 140, even
    // if the field itself is narrower.
    const float text = StringWidth(fSuperitem->Label());
    return BRect(fDivider, 1, fDivider + button_text_inset + text + arrow_width, Bounds().bottom - 1);
}

BRect BMenuField::HitFrame() const
{
    BRect hit = Frame();
    // Frame() is in the parent's coordinates and ButtonFrame() in the field's, so the button is
    // shifted before the two are compared.
    const BRect button = ButtonFrame().OffsetByCopy(hit.left, hit.top);
    if (button.right > hit.right) hit.right = button.right;
    return hit;
}

void BMenuField::Draw(BRect)
{
    font_height fh;
    BFont font;
    GetFont(&font);
    font.GetHeight(&fh);
    // Centres the text: with a height of 19, ascent 12 and descent 4 the baseline is (20 + 12 - 4)
    // / 2 = 14.
    const float baseline = (Bounds().Height() + 1 + fh.ascent - fh.descent) / 2;
    SetLowColor(ViewColor());
    SetHighColor(text_colour);
    DrawString(fLabel.c_str(), BPoint(label_inset, baseline));

    const BRect button = ButtonFrame();
    FillRect(button, button_face);
    StrokeRect(button, button_edge);
    SetLowColor(button_face);
    DrawString(fSuperitem->Label(), BPoint(button.left + button_text_inset, baseline));
    // A small downward arrow at the right end.
    const float x = button.right - arrow_width / 2, y = baseline - fh.ascent / 2;
    for (float row = 0; row < 4; ++row)
        StrokeLine(BPoint(x - 3 + row, y + row), BPoint(x + 3 - row, y + row), text_colour);
    // The keyboard focus: the button's frame and a line under the label in
    // the navigation colour.
    if (IsFocus()) {
        const rgb_color focus = ui_color(B_KEYBOARD_NAVIGATION_COLOR);
        StrokeRect(button, focus);
        const float under = baseline + fh.descent;
        StrokeLine(BPoint(label_inset, under), BPoint(label_inset + StringWidth(fLabel.c_str()), under),
                   focus);
    }
}

void BMenuField::OpenMenu(int32 highlight)
{
    const BRect button = ButtonFrame();
    const BPoint corner = ConvertToScreen(button.LeftTop());
    // Width() is right minus left, so 1 is added to count both edge pixels.
    fMenu->Open(button.OffsetToCopy(corner), button.Width() + 1, highlight);
}

void BMenuField::MouseDown(BPoint where)
{
    if (!ButtonFrame().Contains(where) || fMenu == nullptr) return;
    OpenMenu(-1);
}

void BMenuField::KeyDown(uint32 key)
{
    if (fMenu == nullptr || (key != B_SPACE && key != B_ENTER && key != B_DOWN_ARROW)) return;
    // From the keyboard the highlight starts on the marked item, or on the
    // one whose label the button shows.
    BMenuItem* start = fMenu->FindMarked();
    if (start == nullptr) start = fMenu->FindItem(fSuperitem->Label());
    OpenMenu(start != nullptr ? fMenu->IndexOf(start) : -1);
}
