// SPDX-License-Identifier: MIT
#include "Menu.h"

#include <algorithm>
#include <cstring>

#include <X11/keysym.h>

#include "Font.h"
#include "MenuItem.h"
#include "private/x11.h"

namespace {

constexpr float item_height = 18;
constexpr float mark_width = 16;
constexpr float side_padding = 8;
const rgb_color menu_background = {240, 240, 240, 255};
const rgb_color menu_highlight = {180, 200, 230, 255};
const rgb_color menu_border = {96, 96, 96, 255};
const rgb_color menu_text = {0, 0, 0, 255};
const char radio_mark[] = "\xE2\x80\xA2"; // a bullet

} // namespace

// The open menu: an override-redirect window that holds the pointer and
// keyboard until an item is chosen or the menu is closed.
struct BMenu::window : kit::x11::event_target {
    BMenu* menu;
    Display* display;
    ::Window xid;
    int width, height;
    int32 highlighted = -1;

    window(BMenu* m, BPoint where, float min_width) : menu(m), display(kit::x11::display_or_exit())
    {
        float widest = min_width;
        for (BMenuItem* item : menu->fItems)
            widest =
                std::max(widest, mark_width + be_plain_font->StringWidth(item->Label()) + 2 * side_padding);
        width = int(widest);
        height = int(item_height * float(menu->fItems.size()) + 4);
        const int screen = DefaultScreen(display);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel(display, screen);
        attributes.event_mask =
            ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
        xid = XCreateWindow(display, RootWindow(display, screen), int(where.x), int(where.y), unsigned(width),
                            unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XStoreName(display, xid, menu->Name());
        kit::x11::add_target(xid, this);
        XMapRaised(display, xid);
        XGrabPointer(display, xid, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        XGrabKeyboard(display, xid, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        XFlush(display);
    }

    ~window() override
    {
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        kit::x11::remove_target(xid);
        XDestroyWindow(display, xid);
        XFlush(display);
    }

    int32 ItemAt(int x, int y) const
    {
        if (x < 0 || x >= width || y < 2 || y >= height - 2) return -1;
        const int32 index = int32(float(y - 2) / item_height);
        return index < menu->CountItems() ? index : -1;
    }

    void Paint()
    {
        kit::x11::surface surface(xid, BPoint(0, 0));
        surface.FillRect(BRect(0, 0, float(width - 1), float(height - 1)), menu_background);
        surface.StrokeRect(BRect(0, 0, float(width - 1), float(height - 1)), menu_border);
        font_height fh;
        be_plain_font->GetHeight(&fh);
        for (int32 i = 0; i < menu->CountItems(); ++i) {
            const BMenuItem* item = menu->ItemAt(i);
            const float top = 2 + item_height * float(i);
            if (i == highlighted)
                surface.FillRect(BRect(1, top, float(width - 2), top + item_height - 1), menu_highlight);
            const float baseline = top + (item_height + fh.ascent - fh.descent) / 2;
            if (item->IsMarked())
                surface.DrawString(radio_mark, BPoint(side_padding - 2, baseline), *be_plain_font, menu_text,
                                   menu_background);
            surface.DrawString(item->Label(), BPoint(side_padding + mark_width - 4, baseline), *be_plain_font,
                               menu_text, menu_background);
        }
        XFlush(display);
    }

    void Highlight(int32 index)
    {
        if (index == highlighted) return;
        highlighted = index;
        Paint();
    }

    // Closes the menu, then sends the choice: the menu window is gone
    // before the item's target hears of it.
    void Choose(int32 index)
    {
        BMenu* m = menu;
        BMenuItem* item = index >= 0 ? m->ItemAt(index) : nullptr;
        m->Close();
        if (item != nullptr) m->ItemChosen(item);
    }

    void HandleEvent(const XEvent& event) override
    {
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0) Paint();
            break;
        case MotionNotify:
            Highlight(ItemAt(event.xmotion.x, event.xmotion.y));
            break;
        case ButtonPress:
            // A press outside closes; inside, the release chooses.
            if (ItemAt(event.xbutton.x, event.xbutton.y) < 0 &&
                (event.xbutton.x < 0 || event.xbutton.y < 0 || event.xbutton.x >= width ||
                 event.xbutton.y >= height))
                Choose(-1);
            break;
        case ButtonRelease: {
            // The release of the click that opened the menu lands outside it.
            const int32 index = ItemAt(event.xbutton.x, event.xbutton.y);
            if (index >= 0) Choose(index);
            break;
        }
        case KeyPress: {
            const KeySym key = XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0);
            const int32 count = menu->CountItems();
            if (key == XK_Escape) {
                Choose(-1);
            } else if (key == XK_Return || key == XK_KP_Enter) {
                Choose(highlighted);
            } else if ((key == XK_Down || key == XK_KP_Down) && count > 0) {
                Highlight(highlighted < 0 ? 0 : (highlighted + 1) % count);
            } else if ((key == XK_Up || key == XK_KP_Up) && count > 0) {
                Highlight(highlighted <= 0 ? count - 1 : highlighted - 1);
            }
            break;
        }
        default:
            break;
        }
    }
};

BMenu::BMenu(const char* name, menu_layout layout) : fName(name != nullptr ? name : ""), fLayout(layout) {}

BMenu::~BMenu()
{
    Close();
    for (BMenuItem* item : fItems) {
        item->fMenu = nullptr;
        delete item;
    }
}

bool BMenu::AddItem(BMenuItem* item)
{
    return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
    if (item == nullptr || item->fMenu != nullptr || index < 0 || index > CountItems()) return false;
    fItems.insert(fItems.begin() + index, item);
    item->fMenu = this;
    return true;
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
    BMenuItem* item = ItemAt(index);
    if (item == nullptr) return nullptr;
    fItems.erase(fItems.begin() + index);
    item->fMenu = nullptr;
    return item;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
    return index >= 0 && index < CountItems() ? fItems[size_t(index)] : nullptr;
}

int32 BMenu::IndexOf(const BMenuItem* item) const
{
    auto it = std::find(fItems.begin(), fItems.end(), item);
    return it == fItems.end() ? -1 : int32(it - fItems.begin());
}

BMenuItem* BMenu::FindMarked() const
{
    for (BMenuItem* item : fItems)
        if (item->IsMarked()) return item;
    return nullptr;
}

BMenuItem* BMenu::FindItem(const char* label) const
{
    for (BMenuItem* item : fItems)
        if (label != nullptr && std::strcmp(item->Label(), label) == 0) return item;
    return nullptr;
}

status_t BMenu::SetTargetForItems(BHandler* target)
{
    status_t result = B_OK;
    for (BMenuItem* item : fItems) {
        const status_t status = item->SetTarget(target);
        if (status != B_OK) result = status;
    }
    return result;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
    for (BMenuItem* item : fItems) item->SetTarget(messenger);
    return B_OK;
}

void BMenu::ItemChosen(BMenuItem* item)
{
    if (item == nullptr || item->fMenu != this) return;
    if (fRadioMode) item->SetMarked(true);
    if (fLabelFromMarked && fSuperitem != nullptr) fSuperitem->SetLabel(item->Label());
    item->Invoke();
}

void BMenu::Open(BPoint where, float min_width)
{
    Close();
    fWindow = new window(this, where, min_width);
}

void BMenu::Close()
{
    delete fWindow;
    fWindow = nullptr;
}
