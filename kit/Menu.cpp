// SPDX-License-Identifier: MIT
#include "Menu.h"

#include <algorithm>
#include <cstring>

#include <memory>

#include "Font.h"
#include "MenuItem.h"
#include "private/backend.h"

namespace {

// Keeps an ordered list of items and shows it in a popup. Open makes a window object that grabs
// input; its events move the highlight until Choose closes the menu and passes the item to
// ItemChosen, which marks it, updates the label and invokes it. The menu owns both its items and
// the open window. Sizing, painting and hit-testing all use the same row height and 2-pixel
// margin, so these must change together.
constexpr float item_height = 18;
constexpr float mark_width = 16;
constexpr float side_padding = 8;
const rgb_color menu_background = {240, 240, 240, 255};
const rgb_color menu_highlight = {180, 200, 230, 255};
const rgb_color menu_border = {96, 96, 96, 255};
const rgb_color menu_text = {0, 0, 0, 255};
const char radio_mark[] = "\xE2\x80\xA2"; // a bullet

} // namespace

// The open menu: a popup window that holds the pointer and keyboard until
// an item is chosen or the menu is closed.
struct BMenu::window : kit::backend::event_target {
    BMenu* menu;
    kit::backend::window_id id = 0;
    int width, height;
    int32 highlighted;

    window(BMenu* m, BRect anchor, float min_width, int32 highlight) : menu(m), highlighted(highlight)
    {
        // min_width is the floor. A label 60 pixels wide needs 16 + 60 + 2 * 8 = 92.
        float widest = min_width;
        for (BMenuItem* item : menu->fItems)
            widest =
                std::max(widest, mark_width + be_plain_font->StringWidth(item->Label()) + 2 * side_padding);
        width = int(widest);
        // The extra 4 is a 2-pixel margin at the top and bottom: three items give 58.
        height = int(item_height * float(menu->fItems.size()) + 4);
        kit::backend::window_request request;
        request.kind = kit::backend::window_kind::popup;
        request.title = menu->Name();
        request.width = width, request.height = height;
        Place(anchor, &request.x, &request.y);
        id = kit::backend::create_window(request, this);
        kit::backend::show_window(id);
        kit::backend::grab_input(id);
    }

    ~window() override
    {
        // Input is released while the window that grabbed it still exists.
        kit::backend::release_input();
        kit::backend::destroy_window(id);
    }

    // Below the anchor, or above it when the screen ends first; moved in
    // from the right edge, and never off the screen where it fits on it.
    void Place(BRect anchor, int* x, int* y) const
    {
        *x = int(anchor.left);
        *y = int(anchor.bottom) + 1;
        int screen_width = 0, screen_height = 0;
        // With no screen size known, the place below the anchor stands.
        if (!kit::backend::screen_size(&screen_width, &screen_height)) return;
        if (*y + height > screen_height) {
            // On a screen 600 high, an anchor from 560 to 580 and a menu of 58 would end at 639,
            // so the menu goes to 560 - 58 = 502. If there is no room above either, it sits
            // against the bottom edge, or at 0 when taller than the screen.
            const int above = int(anchor.top) - height;
            *y = above >= 0 ? above : std::max(0, screen_height - height);
        }
        if (*x + width > screen_width) *x = screen_width - width;
        // Must come after the right-edge step, which gives a negative x when the menu is wider
        // than the screen.
        if (*x < 0) *x = 0;
    }

    int32 ItemAt(int x, int y) const
    {
        if (x < 0 || x >= width || y < 2 || y >= height - 2) return -1;
        // Rows start at y = 2, so 19 is still item 0 and 20 is item 1.
        const int32 index = int32(float(y - 2) / item_height);
        // The window keeps its height if items are removed while it is open, so the row may no
        // longer have an item.
        return index < menu->CountItems() ? index : -1;
    }

    void Paint()
    {
        std::unique_ptr<drawing_surface> surface = kit::backend::paint(id, width, height);
        surface->FillRect(BRect(0, 0, float(width - 1), float(height - 1)), menu_background);
        surface->StrokeRect(BRect(0, 0, float(width - 1), float(height - 1)), menu_border);
        font_height fh;
        be_plain_font->GetHeight(&fh);
        for (int32 i = 0; i < menu->CountItems(); ++i) {
            const BMenuItem* item = menu->ItemAt(i);
            const float top = 2 + item_height * float(i);
            if (i == highlighted)
                surface->FillRect(BRect(1, top, float(width - 2), top + item_height - 1), menu_highlight);
            // Centres the text in its row: with top 2, ascent 10 and descent 2 the baseline is 15,
            // leaving 3 pixels above and below.
            const float baseline = top + (item_height + fh.ascent - fh.descent) / 2;
            if (item->IsMarked())
                surface->DrawString(radio_mark, BPoint(side_padding - 2, baseline), *be_plain_font, menu_text,
                                    menu_background);
            surface->DrawString(item->Label(), BPoint(side_padding + mark_width - 4, baseline),
                                *be_plain_font, menu_text, menu_background);
        }
    }

    void Highlight(int32 index)
    {
        // Pointer motion within one row would otherwise repaint the menu each time.
        if (index == highlighted) return;
        highlighted = index;
        Paint();
    }

    // Closes the menu, then sends the choice: the menu window is gone
    // before the item's target hears of it.
    void Choose(int32 index)
    {
        // Close deletes this window object, so the menu and item are held in locals and no member
        // is touched afterwards. The same holds for HandleEvent once it has called Choose.
        BMenu* m = menu;
        BMenuItem* item = index >= 0 ? m->ItemAt(index) : nullptr;
        m->Close();
        if (item != nullptr) m->ItemChosen(item);
    }

    void HandleEvent(const kit::backend::event& e) override
    {
        using kit::backend::event_type;
        const bool inside = e.x >= 0 && e.y >= 0 && e.x < width && e.y < height;
        switch (e.type) {
        case event_type::expose:
            Paint();
            break;
        case event_type::motion:
            // Off the items this is -1, which clears the highlight.
            Highlight(ItemAt(e.x, e.y));
            break;
        case event_type::button_down:
            // A press outside closes; inside, the release chooses.
            if (!inside) Choose(-1);
            break;
        case event_type::button_up: {
            // The release of the click that opened the menu lands outside it.
            const int32 index = ItemAt(e.x, e.y);
            if (index >= 0) Choose(index);
            break;
        }
        case event_type::key_down: {
            const int32 count = menu->CountItems();
            if (e.key == B_ESCAPE) {
                Choose(-1);
            } else if (e.key == B_ENTER || e.key == B_SPACE) {
                // With nothing highlighted this closes the menu without a choice, as Escape does.
                Choose(highlighted);
            } else if (e.key == B_DOWN_ARROW && count > 0) {
                // Wraps at the end: with three items, 2 goes to 0.
                Highlight(highlighted < 0 ? 0 : (highlighted + 1) % count);
            } else if (e.key == B_UP_ARROW && count > 0) {
                // Both no highlight and the first item lead to the last one.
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
        // Cleared first, so the item belongs to no menu when its destructor runs and fItems is not
        // changed during this loop.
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
    // An item can be in one menu at a time, and an index equal to the count appends. On success
    // the menu takes ownership; on false the caller keeps it.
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
    // The caller now owns the item and may add it to another menu.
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
        // Carries on after a failure, so every item is tried; the last error is returned.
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
    // Comes last, so the mark and the superitem's label are already up to date when the item is
    // invoked.
    item->Invoke();
}

void BMenu::Open(BRect anchor, float min_width, int32 highlight)
{
    // Replaces a window that is already open, so a menu has at most one.
    Close();
    if (!kit::backend::open()) return;
    fWindow = new window(this, anchor, min_width, highlight);
}

void BMenu::Close()
{
    // Deleting null does nothing, so a menu that is not open can be closed too.
    delete fWindow;
    fWindow = nullptr;
}
