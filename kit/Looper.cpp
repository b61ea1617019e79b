// SPDX-License-Identifier: MIT
#include "Looper.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "AppDefs.h"
#include "private/loop.h"

namespace kit {

namespace {

// Carries messages from any thread to handlers. PostMessage copies a message into the looper's
// queue and writes a byte to a pipe shared by the process, whose read end wake_fd gives out;
// DispatchPending then delivers what is queued. The registry holds the loopers that exist, so a
// pointer can be tested without following it. A looper that quits during a dispatch is deleted
// only when that dispatch ends.
std::mutex registry_lock;
std::vector<BLooper*> registry;

// Stays -1 if the pipe cannot be made, and then wake-ups do nothing.
int wake_pipe[2] = {-1, -1};
std::once_flag wake_once;

void make_wake_pipe()
{
    if (::pipe(wake_pipe) != 0) return;
    // Non-blocking matters at both ends: a writer must not stall on a full pipe, and drain_wakes
    // must return once it is empty.
    for (int fd : wake_pipe) {
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

} // namespace

void register_looper(BLooper* looper)
{
    std::lock_guard<std::mutex> lock(registry_lock);
    registry.push_back(looper);
}

void unregister_looper(BLooper* looper)
{
    std::lock_guard<std::mutex> lock(registry_lock);
    registry.erase(std::remove(registry.begin(), registry.end(), looper), registry.end());
}

bool is_registered(const BLooper* looper)
{
    std::lock_guard<std::mutex> lock(registry_lock);
    return std::find(registry.begin(), registry.end(), looper) != registry.end();
}

std::vector<BLooper*> loopers()
{
    std::lock_guard<std::mutex> lock(registry_lock);
    // A copy, so the caller can walk it while loopers come and go; an entry may be gone by the
    // time it is reached.
    return registry;
}

int wake_fd()
{
    std::call_once(wake_once, make_wake_pipe);
    return wake_pipe[0];
}

void wake_loop()
{
    std::call_once(wake_once, make_wake_pipe);
    if (wake_pipe[1] < 0) return;
    const char byte = 1;
    // A full pipe already holds a wake-up.
    (void)!::write(wake_pipe[1], &byte, 1);
}

void wake_loop_from_signal()
{
    const int saved = errno;
    const char byte = 1;
    // Does not make the pipe, as call_once may not be used in a signal handler. An earlier wake_fd
    // or wake_loop must have done so.
    if (wake_pipe[1] >= 0) (void)!::write(wake_pipe[1], &byte, 1);
    errno = saved;
}

void drain_wakes()
{
    char buffer[64];
    while (wake_fd() >= 0 && ::read(wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

} // namespace kit

BLooper::BLooper(const char* name) : BHandler(name)
{
    // The looper is its own first handler; without this, DispatchPending would skip messages
    // addressed to it.
    AddHandler(this);
    kit::register_looper(this);
}

BLooper::~BLooper()
{
    kit::unregister_looper(this);
    // Handlers are detached, not deleted. The looper is in the list too, so ~BHandler then finds
    // no looper to leave.
    for (BHandler* handler : fHandlers) handler->fLooper = nullptr;
}

status_t BLooper::PostMessage(uint32 command)
{
    BMessage message(command);
    return PostMessage(&message);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler)
{
    if (message == nullptr) return B_BAD_VALUE;
    if (handler != nullptr && handler->Looper() != this) return B_BAD_VALUE;
    {
        std::lock_guard<std::mutex> lock(fQueueLock);
        fQueue.push_back(posted{*message, handler != nullptr ? handler : this});
    }
    kit::wake_loop();
    return B_OK;
}

void BLooper::AddHandler(BHandler* handler)
{
    if (handler == nullptr || handler->fLooper == this) return;
    if (handler->fLooper != nullptr) handler->fLooper->RemoveHandler(handler);
    handler->fLooper = this;
    fHandlers.push_back(handler);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
    auto it = std::find(fHandlers.begin(), fHandlers.end(), handler);
    if (it == fHandlers.end() || handler == this) return false;
    fHandlers.erase(it);
    handler->fLooper = nullptr;
    return true;
}

bool BLooper::HasHandler(const BHandler* handler) const
{
    return std::find(fHandlers.begin(), fHandlers.end(), handler) != fHandlers.end();
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (message->what == B_QUIT_REQUESTED && handler == this) {
        if (QuitRequested()) Quit();
        return;
    }
    handler->MessageReceived(message);
}

bool BLooper::QuitRequested()
{
    return true;
}

void BLooper::Quit()
{
    fQuitting = true;
    // Needs a looper made with new. Outside a dispatch the object is gone when this returns.
    if (!fDispatching) delete this;
}

bool BLooper::DispatchPending()
{
    std::deque<posted> batch;
    {
        std::lock_guard<std::mutex> lock(fQueueLock);
        // Taking the whole queue lets handlers post without deadlock; what they post waits for the
        // next call.
        batch.swap(fQueue);
    }
    fDispatching = true;
    for (posted& p : batch) {
        // Messages left in the batch after a quit are dropped.
        if (fQuitting) break;
        // A handler removed since the message was posted gets nothing.
        if (!HasHandler(p.handler)) continue;
        std::lock_guard<std::recursive_mutex> lock(fLock);
        DispatchMessage(&p.message, p.handler);
    }
    fDispatching = false;
    if (fQuitting) {
        // The guard on fLock ended with the loop body, so the mutex is not destroyed while held.
        delete this;
        return false;
    }
    return true;
}

bool BLooper::HasPending() const
{
    std::lock_guard<std::mutex> lock(fQueueLock);
    return !fQueue.empty();
}

bool BLooper::Lock()
{
    fLock.lock();
    return true;
}

void BLooper::Unlock()
{
    fLock.unlock();
}

bool BLooper::IsLooper(const BLooper* looper)
{
    return kit::is_registered(looper);
}
