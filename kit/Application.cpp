// SPDX-License-Identifier: MIT
#include "Application.h"

#include <poll.h>

#include "AppDefs.h"
#include "Window.h"
#include "private/loop.h"
#include "private/x11.h"

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

BApplication::BApplication(const char* signature)
    : BLooper(signature), fSignature(signature != nullptr ? signature : "")
{
    be_app = this;
    be_app_messenger = BMessenger(nullptr, this);
}

BApplication::~BApplication()
{
    // Windows left open go with the application.
    for (BLooper* looper : kit::loopers())
        if (looper != this && dynamic_cast<BWindow*>(looper) != nullptr) delete looper;
    if (be_app == this) {
        be_app = nullptr;
        be_app_messenger = BMessenger();
    }
}

int32 BApplication::Run()
{
    Display* display = kit::x11::display_or_exit();
    fRunning = true;
    while (fRunning) {
        kit::drain_wakes();
        bool delivered = false;
        for (BLooper* looper : kit::loopers()) {
            if (!BLooper::IsLooper(looper) || !looper->HasPending()) continue;
            delivered = true;
            looper->DispatchPending();
            if (!fRunning) break;
        }
        if (!fRunning) break;
        delivered = kit::x11::process_events() > 0 || delivered;
        if (delivered) continue;
        XFlush(display);
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {kit::wake_fd(), POLLIN, 0}};
        if (XPending(display) == 0) ::poll(fds, kit::wake_fd() >= 0 ? 2 : 1, -1);
    }
    return 0;
}

void BApplication::Quit()
{
    fRunning = false;
}

bool BApplication::QuitRequested()
{
    return true;
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (message->what == B_QUIT_REQUESTED && handler == this) {
        if (QuitRequested()) Quit();
        return;
    }
    BLooper::DispatchMessage(message, handler);
}
