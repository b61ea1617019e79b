// SPDX-License-Identifier: MIT
// The outputs not yet finished, which a signal that ends the program
// removes (or empties) first.
#ifndef HOST_PENDING_OUTPUTS_H
#define HOST_PENDING_OUTPUTS_H

#include <map>
#include <mutex>
#include <string>

// Unfinished outputs, for the signal thread to undo: path to whether it is
// removed (true) or emptied. Every change to the files it names is made
// with its lock held, so a signal finds each file as it is listed. Never
// destroyed, so that a signal during exit still finds it.
struct pending_outputs {
    std::mutex lock;
    std::map<std::string, bool> paths;
};

pending_outputs& pending();

// Makes SIGTERM, SIGINT and SIGHUP remove every unfinished output before
// they end the program as they would have. Call once, from main, before
// any other thread starts: the signals are then taken by a thread of their
// own, so they never interrupt a write.
void clean_up_outputs_on_signals();

#endif
