// SPDX-License-Identifier: MIT
#include "fresh_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs child processes and turns what they print or cost into figures. Both runners start the
// child with spawn and reap it with exited_well; run_fresh puts this program's own path in front
// of its arguments and parses the captured text. The other functions summarise and format samples,
// pause between runs and read the options for them. median and least need at least one sample.
extern char** environ;

namespace {

// Starts `argv` with `actions`, searching PATH for a bare name as a shell
// would: its process, or -1.
pid_t spawn(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions)
{
    // posix_spawnp takes non-const pointers, so they point into this local copy, which must not
    // change before the call. argv needs at least one element, which both runners check.
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0].c_str(), actions, nullptr, pointers.data(), environ) != 0) return -1;
    return pid;
}

// Waits for `pid`: true when it exited with 0.
bool exited_well(pid_t pid, struct rusage* usage)
{
    int status = 0;
    pid_t waited;
    // A signal can interrupt the wait, and giving up then would leave the child unreaped. A child
    // killed by a signal fails WIFEXITED and counts as a failure.
    do waited = ::wait4(pid, &status, 0, usage);
    while (waited < 0 && errno == EINTR);
    return waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double seconds_of(const struct timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
}

} // namespace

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
    const pid_t pid = spawn(argv, &actions);
    // The parent's write end must close too, or the read loop below would never see end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (pid < 0) {
        ::close(pipe_ends[0]);
        return false;
    }
    out->clear();
    char buffer[4096];
    // The pipe is drained before the wait, since a child that filled it would block in write and
    // never exit.
    for (;;) {
        const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out->append(buffer, size_t(got));
    }
    ::close(pipe_ends[0]);
    struct rusage usage;
    return exited_well(pid, &usage);
}

bool run_measured(const std::vector<std::string>& argv, process_cost* cost)
{
    if (argv.empty()) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawn(argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pid < 0) return false;
    struct rusage usage = {};
    const bool well = exited_well(pid, &usage);
    // The cost is filled in even when the child exits with an error, but left untouched when it
    // cannot be started.
    cost->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost->cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    cost->faults = usage.ru_minflt;
    cost->peak_kib = usage.ru_maxrss;
    return well;
}

std::vector<double> run_fresh(const std::vector<std::string>& args)
{
    // The child resolves this link while it still runs this program's image, so it starts the same
    // executable.
    std::vector<std::string> argv = {"/proc/self/exe"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string text;
    if (!run_capturing(argv, &text)) return {};
    std::istringstream in(text);
    std::vector<double> numbers;
    // Parsing stops at the first text that is not a number and drops the rest.
    for (double v; in >> v;) numbers.push_back(v);
    return numbers;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // {4, 1, 3, 2} sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double least(const std::vector<double>& values)
{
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
    // An option that comes last, without a value, yields none and leaves *i unmoved, so the caller
    // handles it as its own argument.
    if ((arg != "--runs" && arg != "--idle") || *i + 1 >= argc) return run_option::none;
    char* end = nullptr;
    const char* text = argv[++*i];
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || value < 0) return run_option::bad;
    if (arg == "--runs") {
        // 0.5 is refused here, while 2.9 passes and is cut to 2.
        if (value < 1) return run_option::bad;
        *runs = int(value);
    } else {
        *idle = value;
    }
    return run_option::taken;
}
