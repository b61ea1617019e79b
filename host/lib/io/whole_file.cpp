// SPDX-License-Identifier: MIT
#include "whole_file.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads a regular file into a vector in one go, having first learned from the open descriptor what
// it is and how large. The checks run on that descriptor rather than on the name, so what was
// judged is what is read, and its size caps both the buffer and the read loop.
constexpr uint64 mib = uint64(1) << 20;

// Closes the descriptor however the read ends.
struct descriptor {
    int fd;
    ~descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

result read_whole_file(const std::string& name, uint64 most, std::vector<unsigned char>* data)
{
    // Not blocking, so that a pipe no program writes into is refused
    // rather than waited on.
    const descriptor file{::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat st;
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) return fail(outcome::unreadable, name, reason_of(errno));
    if (S_ISDIR(st.st_mode)) return fail(outcome::unreadable, name, reason_of(EISDIR));
    if (!S_ISREG(st.st_mode)) return fail(outcome::unreadable, name, "not a regular file");
    const uint64 size = uint64(st.st_size);
    // The size is rounded up and the limit down, so one byte over 64 MiB is told as 65 against 64.
    if (size > most)
        return fail(outcome::too_large, name,
                    "the file takes " + std::to_string((size + mib - 1) / mib) + " MiB, more than the " +
                        std::to_string(most / mib) + " MiB allowed");
    try {
        data->resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return fail(outcome::no_memory, name);
    }
    size_t got = 0;
    while (got < data->size()) {
        const ssize_t n = ::pread(file.fd, data->data() + got, data->size() - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(outcome::unreadable, name, reason_of(errno));
        // The file shrank since fstat: the buffer is then cut to what came.
        if (n == 0) break;
        got += size_t(n);
    }
    data->resize(got);
    return {};
}
