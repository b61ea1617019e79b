// SPDX-License-Identifier: MIT
// An X session for tests: a server of its own, programs run beside it, and
// waiting for what they do.
#ifndef TESTS_X_SESSION_H
#define TESTS_X_SESSION_H

#include <chrono>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// True when `program` is on the PATH.
bool on_path(const char* program);

// An X server of its own, on a display number it picks itself.
class Xvfb {
  public:
    explicit Xvfb(const std::string& size);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    const std::string& Display() const { return fDisplay; }

  private:
    pid_t fPid = -1;
    int fPipe = -1;
    std::string fDisplay;
};

// How long a wait lasts at most: only a program or server that is stuck
// runs out of it, however busy the machine. Every wait ends as soon as
// what it waits for holds.
constexpr double patience_seconds = 60;

// Waits, up to `seconds`, until `done` says so; says whether it did.
template <typename Condition> bool wait_for(Condition done, double seconds = patience_seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A program running in the background with its own environment; its
// standard error goes to `err_path` when one is given.
class Background {
  public:
    Background(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& err_path = "");
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    // The exit code, or -1 when it is still running after `seconds`.
    int Wait(double seconds = patience_seconds);
    pid_t Pid() const { return fPid; }
    void Signal(int number);

  private:
    pid_t fPid = -1;
};

#endif
