// SPDX-License-Identifier: MIT
#include "Messenger.h"

#include "Handler.h"
#include "Looper.h"

// Remembers a handler with its looper and posts messages to that looper's queue. A handler without
// a looper, or with one other than the looper given, fails and leaves both pointers null, so the
// messenger stays invalid. Validity is checked anew at each use, because the looper or handler may
// go after construction.
BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
{
    status_t status = B_OK;
    if (handler != nullptr) {
        BLooper* owner = handler->Looper();
        if (owner == nullptr || (looper != nullptr && looper != owner)) {
            status = B_BAD_VALUE;
        } else {
            fHandler = const_cast<BHandler*>(handler);
            fLooper = owner;
        }
    } else if (looper != nullptr) {
        fLooper = const_cast<BLooper*>(looper);
        fHandler = fLooper;
    } else {
        status = B_BAD_VALUE;
    }
    if (result != nullptr) *result = status;
}

bool BMessenger::IsValid() const
{
    // IsLooper must come before HasHandler, which dereferences fLooper.
    return fLooper != nullptr && BLooper::IsLooper(fLooper) && fLooper->HasHandler(fHandler);
}

BHandler* BMessenger::Target(BLooper** looper) const
{
    if (looper != nullptr) *looper = IsValid() ? fLooper : nullptr;
    return IsValid() ? fHandler : nullptr;
}

status_t BMessenger::SendMessage(BMessage* message) const
{
    if (!IsValid()) return B_BAD_VALUE;
    return fLooper->PostMessage(message, fHandler);
}

status_t BMessenger::SendMessage(uint32 command) const
{
    BMessage message(command);
    return SendMessage(&message);
}
