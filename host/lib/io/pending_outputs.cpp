// SPDX-License-Identifier: MIT
#include "pending_outputs.h"

#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

pending_outputs& pending()
{
    static auto* const outputs = new pending_outputs;
    return *outputs;
}

void clean_up_outputs_on_signals()
{
    static sigset_t signals;
    sigemptyset(&signals);
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
    // Blocked here, and so in every thread started from now on; only the
    // waiting thread takes them.
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    std::thread([] {
        int signal = 0;
        while (sigwait(&signals, &signal) != 0) {
        }
        // Held to the end: no output starts or finishes while the
        // unfinished ones go.
        pending().lock.lock();
        for (const auto& [path, remove] : pending().paths) {
            if (remove)
                ::unlink(path.c_str());
            else
                ::truncate(path.c_str(), 0);
        }
        std::signal(signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        std::raise(signal);
    }).detach();
}
