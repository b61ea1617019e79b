/*
 * Carries out stream reads, writes and seeks as system calls on one descriptor. The transfer
 * methods hand their call to `whole`, which repeats it until the requested size is done, so
 * callers see a short count only at the end of the data or after an error. Read and Write move the
 * descriptor's own offset, which Seek and Position share; ReadAt and WriteAt leave it alone. A
 * failed transfer or Seek leaves its errno in fErrno, where it stays until a later failure or
 * Adopt replaces it.
 */
#include "fd_stream.h"

#include <cerrno>
#include <unistd.h>

namespace {

// Repeats a read or write until it is whole, fails or meets the end.
template <typename Op> ssize_t whole(Op op, size_t size, int* error)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = op(done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = errno;
            // Bytes already moved are still reported: if 100 of 300 arrive before the error, the
            // caller gets 100 and finds the cause in LastErrno.
            return done > 0 ? ssize_t(done) : ssize_t(B_IO_ERROR);
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

} // namespace

int fd_stream::Close()
{
    if (fFd < 0) return 0;
    const int result = ::close(fFd);
    // Forgotten even when close fails, so the destructor cannot close a number the system has
    // since given to another file.
    fFd = -1;
    return result == 0 ? 0 : errno;
}

ssize_t fd_stream::Read(void* buffer, size_t size)
{
    auto* p = static_cast<char*>(buffer);
    return whole([&](size_t done) { return ::read(fFd, p + done, size - done); }, size, &fErrno);
}

ssize_t fd_stream::Write(const void* buffer, size_t size)
{
    const auto* p = static_cast<const char*>(buffer);
    return whole([&](size_t done) { return ::write(fFd, p + done, size - done); }, size, &fErrno);
}

ssize_t fd_stream::ReadAt(off_t64 position, void* buffer, size_t size)
{
    auto* p = static_cast<char*>(buffer);
    // pread does not advance the offset, so each retry adds `done` itself: position 100 with 40
    // bytes done continues at 140.
    return whole([&](size_t done) { return ::pread(fFd, p + done, size - done, off_t(position + off_t64(done))); },
                 size, &fErrno);
}

ssize_t fd_stream::WriteAt(off_t64 position, const void* buffer, size_t size)
{
    const auto* p = static_cast<const char*>(buffer);
    return whole([&](size_t done) { return ::pwrite(fFd, p + done, size - done, off_t(position + off_t64(done))); },
                 size, &fErrno);
}

off_t64 fd_stream::Seek(off_t64 position, uint32 seek_mode)
{
    const off_t at = ::lseek(fFd, off_t(position), int(seek_mode));
    if (at < 0) fErrno = errno;
    return at < 0 ? off_t64(B_IO_ERROR) : off_t64(at);
}

off_t64 fd_stream::Position() const
{
    const off_t at = ::lseek(fFd, 0, SEEK_CUR);
    return at < 0 ? off_t64(B_IO_ERROR) : off_t64(at);
}
