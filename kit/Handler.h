// SPDX-License-Identifier: MIT
// An object that receives messages through the looper it belongs to.
#ifndef KIT_HANDLER_H
#define KIT_HANDLER_H

#include <string>

#include "Message.h"

class BLooper;

class BHandler {
  public:
    explicit BHandler(const char* name = nullptr);
    BHandler(const BHandler&) = delete;
    BHandler& operator=(const BHandler&) = delete;
    virtual ~BHandler();

    // Messages nobody handles end here.
    virtual void MessageReceived(BMessage* message);

    BLooper* Looper() const { return fLooper; }
    const char* Name() const { return fName.c_str(); }
    void SetName(const char* name) { fName = name != nullptr ? name : ""; }

  private:
    friend class BLooper;
    std::string fName;
    BLooper* fLooper = nullptr;
};

#endif
