// SPDX-License-Identifier: MIT
// Sends messages to a handler through its looper.
#ifndef KIT_MESSENGER_H
#define KIT_MESSENGER_H

#include "Message.h"

class BHandler;
class BLooper;

class BMessenger {
  public:
    BMessenger() = default;
    // Valid when the handler belongs to a looper; `looper` alone targets
    // the looper itself.
    explicit BMessenger(const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);

    bool IsValid() const;
    BHandler* Target(BLooper** looper) const;
    status_t SendMessage(BMessage* message) const;
    status_t SendMessage(uint32 command) const;

    bool operator==(const BMessenger& other) const
    {
        return fHandler == other.fHandler && fLooper == other.fLooper;
    }
    bool operator!=(const BMessenger& other) const { return !(*this == other); }

  private:
    BHandler* fHandler = nullptr;
    BLooper* fLooper = nullptr;
};

#endif
