// SPDX-License-Identifier: MIT
// What the loopers and the application loop share inside the kit.
#ifndef KIT_PRIVATE_LOOP_H
#define KIT_PRIVATE_LOOP_H

#include <vector>

class BLooper;

namespace kit {

void register_looper(BLooper* looper);
void unregister_looper(BLooper* looper);
bool is_registered(const BLooper* looper);
std::vector<BLooper*> loopers();

// Wakes the application loop when it waits, so that it delivers what was
// just posted; safe from any thread.
void wake_loop();
// The same from a signal handler: only a write to the pipe made before.
void wake_loop_from_signal();
// The descriptor the loop waits on for wake-ups, and draining it.
int wake_fd();
void drain_wakes();

} // namespace kit

#endif
