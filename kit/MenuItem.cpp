// SPDX-License-Identifier: MIT
#include "MenuItem.h"

#include <chrono>

#include "Handler.h"
#include "Looper.h"
#include "Menu.h"
#include "View.h"

// Ties a label to a message, a target and, optionally, a submenu, and keeps whatever shows the
// label up to date. Marking an item may relabel the menu's superitem through SetLabel, which in
// turn redraws the view in fShownBy. Invoke sends through fTarget, so a target has to be set
// before a message can arrive.
BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : fLabel(label != nullptr ? label : ""), fMessage(message), fShortcut(shortcut), fModifiers(modifiers)
{
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
    : fLabel(submenu != nullptr ? submenu->Name() : ""), fMessage(message), fShortcut(0), fModifiers(0),
      fSubmenu(submenu)
{
    if (submenu != nullptr) submenu->fSuperitem = this;
}

BMenuItem::~BMenuItem()
{
    delete fMessage;
    if (fSubmenu != nullptr) {
        // The back pointer is cleared first, so that the menu does not point at a half-destroyed
        // item while it is being deleted.
        fSubmenu->fSuperitem = nullptr;
        delete fSubmenu;
    }
}

void BMenuItem::SetLabel(const char* label)
{
    fLabel = label != nullptr ? label : "";
    if (fShownBy != nullptr) fShownBy->Invalidate();
}

void BMenuItem::SetMessage(BMessage* message)
{
    // Setting the message already held would otherwise delete it and keep the dangling pointer.
    if (message == fMessage) return;
    delete fMessage;
    fMessage = message;
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
    if (modifiers != nullptr) *modifiers = fModifiers;
    return fShortcut;
}

status_t BMenuItem::SetTarget(const BHandler* handler, const BLooper* looper)
{
    status_t result;
    fTarget = BMessenger(handler, looper, &result);
    return result;
}

status_t BMenuItem::SetTarget(BMessenger messenger)
{
    fTarget = messenger;
    return B_OK;
}

void BMenuItem::SetMarked(bool marked)
{
    // The others are cleared directly, with no relabelling. Unmarking takes neither branch, so a
    // radio menu can end up with no marked item and its superitem keeps the last label.
    if (marked && fMenu != nullptr && fMenu->IsRadioMode())
        for (int32 i = 0; i < fMenu->CountItems(); ++i)
            if (fMenu->ItemAt(i) != this) fMenu->ItemAt(i)->fMarked = false;
    fMarked = marked;
    if (marked && fMenu != nullptr && fMenu->IsLabelFromMarked() && fMenu->Superitem() != nullptr)
        fMenu->Superitem()->SetLabel(Label());
}

status_t BMenuItem::Invoke(BMessage* message)
{
    BMessage* source = message != nullptr ? message : fMessage;
    if (source == nullptr) return B_BAD_VALUE;
    // AddData appends to an existing field, so working on the item's own message would gather one
    // more "when" at each call.
    BMessage copy(*source);
    const int64 when = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    copy.AddData("when", B_INT64_TYPE, &when, sizeof when);
    if (fMenu != nullptr) copy.AddInt32("index", fMenu->IndexOf(this));
    return fTarget.SendMessage(&copy);
}
