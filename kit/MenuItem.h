// SPDX-License-Identifier: MIT
// One entry of a menu: a label and the message it sends when chosen.
#ifndef KIT_MENU_ITEM_H
#define KIT_MENU_ITEM_H

#include <string>

#include "Message.h"
#include "Messenger.h"

class BHandler;
class BLooper;
class BMenu;
class BView;

class BMenuItem {
  public:
    // The item owns `message`.
    BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    // An item that opens `submenu`, which it owns; its label is the menu's name.
    explicit BMenuItem(BMenu* submenu, BMessage* message = nullptr);
    BMenuItem(const BMenuItem&) = delete;
    BMenuItem& operator=(const BMenuItem&) = delete;
    virtual ~BMenuItem();

    const char* Label() const { return fLabel.c_str(); }
    void SetLabel(const char* label);
    BMessage* Message() const { return fMessage; }
    void SetMessage(BMessage* message);
    char Shortcut(uint32* modifiers = nullptr) const;

    status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
    status_t SetTarget(BMessenger messenger);
    BMessenger Messenger() const { return fTarget; }
    BHandler* Target() const { return fTarget.Target(nullptr); }

    // In a radio-mode menu, marking one item clears the others.
    void SetMarked(bool marked);
    bool IsMarked() const { return fMarked; }

    BMenu* Menu() const { return fMenu; }
    BMenu* Submenu() const { return fSubmenu; }

    // Sends a copy of the message to the target, with "when" and "index".
    status_t Invoke(BMessage* message = nullptr);

  private:
    friend class BMenu;
    friend class BMenuField;
    std::string fLabel;
    BMessage* fMessage;
    char fShortcut;
    uint32 fModifiers;
    BMessenger fTarget;
    bool fMarked = false;
    BMenu* fMenu = nullptr;
    BMenu* fSubmenu = nullptr;
    BView* fShownBy = nullptr; // redrawn when the label changes
};

#endif
