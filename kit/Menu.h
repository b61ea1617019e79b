// SPDX-License-Identifier: MIT
// A list of items that opens as its own window on the display.
#ifndef KIT_MENU_H
#define KIT_MENU_H

#include <string>
#include <vector>

#include "InterfaceDefs.h"
#include "Messenger.h"
#include "Rect.h"

class BHandler;
class BMenuItem;

class BMenu {
  public:
    explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
    BMenu(const BMenu&) = delete;
    BMenu& operator=(const BMenu&) = delete;
    // Deletes the items.
    virtual ~BMenu();

    // The menu owns its items.
    bool AddItem(BMenuItem* item);
    bool AddItem(BMenuItem* item, int32 index);
    BMenuItem* RemoveItem(int32 index);
    BMenuItem* ItemAt(int32 index) const;
    int32 CountItems() const { return int32(fItems.size()); }
    int32 IndexOf(const BMenuItem* item) const;
    BMenuItem* FindMarked() const;
    BMenuItem* FindItem(const char* label) const;

    void SetRadioMode(bool on) { fRadioMode = on; }
    bool IsRadioMode() const { return fRadioMode; }
    void SetLabelFromMarked(bool on) { fLabelFromMarked = on; }
    bool IsLabelFromMarked() const { return fLabelFromMarked; }
    menu_layout Layout() const { return fLayout; }
    const char* Name() const { return fName.c_str(); }

    // The item that opens this menu, such as a menu field's button.
    BMenuItem* Superitem() const { return fSuperitem; }

    status_t SetTargetForItems(BHandler* target);
    status_t SetTargetForItems(BMessenger messenger);

    // What choosing an item does: in radio mode it is marked, a menu that
    // labels from the marked item relabels its superitem, and the item
    // sends its message.
    void ItemChosen(BMenuItem* item);

    // Opens the menu on the display just below `anchor` (screen
    // coordinates; the button that opens it), or above it where the screen
    // ends, at least `min_width` wide, with item `highlight` highlighted
    // (-1: none); returns at once. The mouse, or the arrow keys and Enter
    // or Space, choose; Escape closes.
    void Open(BRect anchor, float min_width, int32 highlight = -1);
    void Close();
    bool IsOpen() const { return fWindow != nullptr; }

  private:
    friend class BMenuItem;
    friend class BMenuField;
    struct window;

    std::string fName;
    menu_layout fLayout;
    std::vector<BMenuItem*> fItems;
    bool fRadioMode = false;
    bool fLabelFromMarked = false;
    BMenuItem* fSuperitem = nullptr;
    window* fWindow = nullptr;
};

#endif
