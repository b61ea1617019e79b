// SPDX-License-Identifier: MIT
#include "fresh_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs child processes and sums up the figures they print. run_fresh starts the current executable
// again through run_capturing, which collects standard output over a pipe, and then splits the
// text into numbers. The children get this environment, so variables set beforehand reach them.
extern char** environ;

bool run_capturing(const std::vector<std::string>& argv, std::string* out)
{
    if (argv.empty()) return false;
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    // posix_spawn wants writable strings, so the pointers go into a copy that lives until the call
    // is over.
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    pid_t pid;
    const int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (spawned != 0) {
        ::close(pipe_ends[0]);
        return false;
    }
    out->clear();
    char buffer[4096];
    // read reports the end only when no write end is open, which is why the parent closed its own
    // first.
    for (;;) {
        const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out->append(buffer, size_t(got));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    pid_t waited;
    // Waiting comes after the pipe is drained: a child blocked on a full pipe would never exit.
    do waited = ::waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    return waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<double> run_fresh(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/proc/self/exe"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string text;
    if (!run_capturing(argv, &text)) return {};
    std::istringstream in(text);
    std::vector<double> numbers;
    // Stops at the first word that is not a number, so callers should check how many came back.
    for (double v; in >> v;) numbers.push_back(v);
    return numbers;
}

// Taken by value because sorting reorders it. It needs at least one value; 1, 2, 4, 9 give (2 + 4)
// / 2 = 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double least(const std::vector<double>& values)
{
    // The list must not be empty, since the iterator is read unchecked.
    return *std::min_element(values.begin(), values.end());
}

std::string duration(double seconds)
{
    char text[32];
    if (seconds < 1e-3)
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
    return text;
}

void idle_for(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

run_option read_run_option(int argc, char** argv, int* i, int* runs, double* idle)
{
    const std::string arg = argv[*i];
    // An option that comes last, without a value, also counts as none, and `*i` stays put.
    if ((arg != "--runs" && arg != "--idle") || *i + 1 >= argc) return run_option::none;
    char* end = nullptr;
    const char* text = argv[++*i];
    const double value = std::strtod(text, &end);
    // Refuses empty text and trailing characters, such as "3x".
    if (end == text || *end != '\0' || value < 0) return run_option::bad;
    if (arg == "--runs") {
        // Tested before the conversion to int drops the fraction: 0.5 is refused, while 2.7
        // becomes 2 runs.
        if (value < 1) return run_option::bad;
        *runs = int(value);
    } else {
        *idle = value;
    }
    return run_option::taken;
}
