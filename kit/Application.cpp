// SPDX-License-Identifier: MIT
#include "Application.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "AppDefs.h"
#include "Window.h"
#include "private/app_icon.h"
#include "private/backend.h"
#include "private/loop.h"

// Runs the program's main loop and keeps the global pointer and messenger to the running
// application. Each full pass of Run() drains wake-ups, turns a noted signal into a posted
// B_QUIT_REQUESTED, lets loopers with pending messages dispatch them, then processes display
// events; it sleeps only if the pass delivered nothing. A quit request comes back through
// DispatchMessage, which asks QuitRequested() and then calls Quit() to clear fRunning. The signal
// handler shares just one flag with the loop.
BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace {

// The signals that end a program from outside; each becomes a quit request.
const int quit_signals[] = {SIGTERM, SIGINT, SIGHUP};
// Of this type so that a handler may write it while the loop reads it. Several signals before the
// next check merge into one quit request.
volatile std::sig_atomic_t quit_signal = 0;

// Runs in signal context, so posting the message is left to the loop. The flag is set before the
// wake-up, so the woken loop finds it.
void note_quit_signal(int)
{
    quit_signal = 1;
    kit::wake_loop_from_signal();
}

// The handlers while the loop runs; the program's own come back after.
class QuitSignals {
  public:
    QuitSignals()
    {
        kit::wake_fd(); // the wake-up pipe exists before a signal needs it
        struct sigaction action {};
        action.sa_handler = note_quit_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // Each old action is saved under its signal's index, where the destructor looks for it.
        for (size_t i = 0; i < std::size(quit_signals); ++i) sigaction(quit_signals[i], &action, &fSaved[i]);
    }
    ~QuitSignals()
    {
        for (size_t i = 0; i < std::size(quit_signals); ++i) sigaction(quit_signals[i], &fSaved[i], nullptr);
    }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

  private:
    struct sigaction fSaved[std::size(quit_signals)];
};

void say_display(const char* what)
{
    const std::string name = kit::backend::display_name();
    if (name.empty())
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    else
        std::fprintf(stderr, "%s: %s %s\n", program_invocation_short_name, what, name.c_str());
}

} // namespace

BApplication::BApplication(const char* signature)
    : BLooper(signature), fSignature(signature != nullptr ? signature : "")
{
    be_app = this;
    be_app_messenger = BMessenger(nullptr, this);
    kit::backend::set_application(fSignature, program_invocation_short_name);
    kit::app_icon icon = kit::load_app_icon(fSignature);
    if (!icon.argb.empty()) kit::backend::set_icon(std::move(icon.argb), icon.width, icon.height);
}

BApplication::~BApplication()
{
    // Windows left open go with the application.
    for (BLooper* looper : kit::loopers())
        if (looper != this && dynamic_cast<BWindow*>(looper) != nullptr) delete looper;
    // Another application constructed later may have taken over the globals; they are cleared only
    // if they still refer to this one.
    if (be_app == this) {
        be_app = nullptr;
        be_app_messenger = BMessenger();
    }
}

int32 BApplication::Run()
{
    if (!kit::backend::open()) {
        say_display("cannot open display");
        std::exit(1);
    }
    QuitSignals signals;
    quit_signal = 0;
    fRunning = true;
    while (fRunning) {
        // Drained before the flag and the queues are looked at: a wake-up that arrives later stays
        // pending and cuts the next wait short.
        kit::drain_wakes();
        if (quit_signal) {
            quit_signal = 0;
            PostMessage(B_QUIT_REQUESTED);
        }
        bool delivered = false;
        for (BLooper* looper : kit::loopers()) {
            // A dispatch earlier in this pass may have deleted this looper, so the pointer is
            // checked before it is followed.
            if (!BLooper::IsLooper(looper) || !looper->HasPending()) continue;
            delivered = true;
            looper->DispatchPending();
            // Once a message has quit the application, the remaining loopers get no more
            // deliveries.
            if (!fRunning) break;
        }
        if (!fRunning) break;
        // The call stands left of the || so that it runs even when messages were already
        // delivered.
        delivered = kit::backend::process_events() > 0 || delivered;
        if (kit::backend::lost()) {
            // Nothing can be shown any more: the windows go as on a quit,
            // and the program ends as it does when the display is missing.
            say_display("lost the connection to the display");
            delete this;
            std::exit(1);
        }
        // After a busy pass the loop goes round again first, since handling a message may have
        // posted others.
        if (!delivered && !quit_signal) kit::backend::wait(kit::wake_fd());
    }
    return 0;
}

// Only lowers the flag; Run() returns once the current dispatch is over, and the object stays
// alive.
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
    // Only a request addressed to the application itself ends the loop; one for another handler
    // takes the ordinary route.
    if (message->what == B_QUIT_REQUESTED && handler == this) {
        if (QuitRequested()) Quit();
        return;
    }
    BLooper::DispatchMessage(message, handler);
}
