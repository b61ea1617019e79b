// SPDX-License-Identifier: MIT
#include "Handler.h"

#include "Looper.h"

// Gives handlers a name, a detaching destructor and a default MessageReceived that ignores
// messages.
BHandler::BHandler(const char* name) : fName(name != nullptr ? name : "") {}

BHandler::~BHandler()
{
    if (fLooper != nullptr && fLooper != this) fLooper->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage*) {}
