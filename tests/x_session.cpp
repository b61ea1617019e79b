// SPDX-License-Identifier: MIT
#include "x_session.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

// Starts child processes for tests and cleans up after them: an X server and programs run beside
// it. Each class forks in its constructor, and its destructor ends a child still running and reaps
// it. The Xvfb constructor blocks until the server reports its display number, so Display() can be
// used at once, and is empty if the server failed to start. Background clears its PID once the
// child is reaped, so its destructor does not wait for it again.
bool on_path(const char* program)
{
    return run({"/bin/sh", "-c", std::string("command -v ") + program + " >/dev/null"}).exit_code == 0;
}

Xvfb::Xvfb(const std::string& size)
{
    int fds[2];
    if (::pipe(fds) != 0) return;
    fPid = ::fork();
    if (fPid == 0) {
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
        // The write end has no close-on-exec flag, so it stays open in the server under this
        // number.
        const std::string fd = std::to_string(fds[1]);
        // -noreset: the server would otherwise start afresh, pointer
        // and all, each time its last client leaves.
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", (size + "x24").c_str(),
                 "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The number ends with a newline; the pipe stays open while the
    // server runs, since it dies on a write to a closed one.
    std::string number;
    // If the server dies early, the last write end closes and read returns 0, which ends the loop;
    // that works only because the parent closed its own copy above.
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    fPipe = fds[0];
    if (!number.empty()) fDisplay = ":" + number;
}

Xvfb::~Xvfb()
{
    if (fPid > 0) {
        ::kill(fPid, SIGTERM);
        ::waitpid(fPid, nullptr, 0);
    }
    if (fPipe >= 0) ::close(fPipe);
}

Background::Background(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::string& err_path)
{
    fPid = ::fork();
    if (fPid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0), ::dup2(null, 1);
        if (!err_path.empty()) ::dup2(::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        exec_or_exit(argv);
    }
}

Background::~Background()
{
    // Wait(0) looks once without blocking, and reaps a child that has already ended.
    if (fPid > 0 && Wait(0) < 0) {
        ::kill(fPid, SIGKILL);
        ::waitpid(fPid, nullptr, 0);
    }
}

int Background::Wait(double seconds)
{
    int code = -1;
    wait_for(
        [&] {
            int status;
            if (fPid <= 0 || ::waitpid(fPid, &status, WNOHANG) != fPid) return false;
            fPid = -1;
            // A child ended by a signal gives 128 plus its number, as in a shell: SIGTERM, 15,
            // gives 143.
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        },
        seconds);
    return code;
}

void Background::Signal(int number)
{
    ::kill(fPid, number);
}
