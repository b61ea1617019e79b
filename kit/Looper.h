// SPDX-License-Identifier: MIT
// A queue of messages and the handlers they go to. Every looper's queue is
// emptied by the application's one loop thread, so handlers run there.
#ifndef KIT_LOOPER_H
#define KIT_LOOPER_H

#include <deque>
#include <mutex>
#include <vector>

#include "Handler.h"

class BLooper : public BHandler {
  public:
    explicit BLooper(const char* name = nullptr);
    ~BLooper() override;

    // The message is copied; without a handler it goes to the looper itself.
    // Safe from any thread.
    status_t PostMessage(uint32 command);
    status_t PostMessage(BMessage* message, BHandler* handler = nullptr);

    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    bool HasHandler(const BHandler* handler) const;

    // Delivers one message: B_QUIT_REQUESTED asks QuitRequested and quits,
    // anything else goes to the handler's MessageReceived.
    virtual void DispatchMessage(BMessage* message, BHandler* handler);
    virtual bool QuitRequested();
    // Stops the looper and deletes it; during a dispatch, once it returns.
    virtual void Quit();

    // Delivers, on the calling thread, every message posted before the call.
    // Returns false when the looper quit and is gone.
    bool DispatchPending();
    bool HasPending() const;

    bool Lock();
    void Unlock();

    // Whether `looper` still exists.
    static bool IsLooper(const BLooper* looper);

  private:
    struct posted {
        BMessage message;
        BHandler* handler;
    };

    mutable std::mutex fQueueLock;
    std::deque<posted> fQueue;
    std::recursive_mutex fLock;
    std::vector<BHandler*> fHandlers;
    bool fDispatching = false;
    bool fQuitting = false;
};

#endif
