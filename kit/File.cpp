// SPDX-License-Identifier: MIT
#include "File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Codes without a case of their own, such as ENOSPC, come back as B_IO_ERROR; the exact errno
// survives only where a caller stores it in fErrno.
status_t status_of_errno(int error)
{
    switch (error) {
    case ENOENT:
        return B_ENTRY_NOT_FOUND;
    case EACCES:
    case EPERM:
        return B_PERMISSION_DENIED;
    case ENOMEM:
        return B_NO_MEMORY;
    case EINVAL:
        return B_BAD_VALUE;
    case EISDIR:
        return B_IS_A_DIRECTORY;
    default:
        return B_IO_ERROR;
    }
}

} // namespace

BFile::BFile() = default;

BFile::BFile(const char* path, uint32 open_mode)
{
    SetTo(path, open_mode);
}

BFile::~BFile()
{
    Unset();
}

// Whatever was open is closed first, so a failed call leaves the object with no file rather than
// the previous one. A null path returns before fErrno is touched.
status_t BFile::SetTo(const char* path, uint32 open_mode)
{
    Unset();
    if (path == nullptr) return fStatus = B_BAD_VALUE;
    do {
        // O_CLOEXEC keeps the descriptor from leaking into programs started by exec. The 0644
        // matters only when the open creates a file, and the umask still narrows it.
        fFd = ::open(path, static_cast<int>(open_mode) | O_CLOEXEC, 0644);
    } while (fFd < 0 && errno == EINTR);
    if (fFd < 0) {
        fErrno = errno;
        return fStatus = status_of_errno(fErrno);
    }
    // A directory opens for reading, but is no file: refused here, as
    // writing to one is, so that every reader says so the same way.
    struct stat st;
    if (::fstat(fFd, &st) == 0 && S_ISDIR(st.st_mode)) {
        // Close() resets fStatus to B_NO_INIT and may set fErrno, so both are assigned after it.
        Close();
        fErrno = EISDIR;
        return fStatus = B_IS_A_DIRECTORY;
    }
    fErrno = 0;
    return fStatus = B_OK;
}

void BFile::Unset()
{
    Close();
}

int BFile::Close()
{
    int error = 0;
    // A failed close is not retried: the descriptor may already be released and its number reused
    // by another thread. fFd is therefore cleared either way, and a second Close() returns 0.
    if (fFd >= 0 && ::close(fFd) != 0) error = fErrno = errno;
    fFd = -1;
    fStatus = B_NO_INIT;
    return error;
}

// Must run straight after the failing call, before anything else can change errno.
ssize_t BFile::Fail()
{
    fErrno = errno;
    return status_of_errno(fErrno);
}

namespace {

// Repeats a read or write until it is whole, fails or meets the end; what
// was moved before a failure still counts.
template <typename Op> ssize_t whole(Op op, size_t size, int* error)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = op(done);
        // An interrupted call moved nothing, so it is repeated from the same `done`.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = errno;
            // If 100 bytes are asked for and 60 arrive before an error, the result is 60 while
            // `*error` already holds the errno. A short count alone thus does not tell end of file
            // from failure.
            return done > 0 ? ssize_t(done) : ssize_t(status_of_errno(errno));
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

} // namespace

ssize_t BFile::Read(void* buffer, size_t size)
{
    if (fFd < 0) return B_NO_INIT;
    auto* p = static_cast<char*>(buffer);
    return whole([&](size_t done) { return ::read(fFd, p + done, size - done); }, size, &fErrno);
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
    if (fFd < 0) return B_NO_INIT;
    const auto* p = static_cast<const char*>(buffer);
    return whole([&](size_t done) { return ::write(fFd, p + done, size - done); }, size, &fErrno);
}

ssize_t BFile::ReadAt(off_t64 position, void* buffer, size_t size)
{
    if (fFd < 0) return B_NO_INIT;
    if (position < 0) return B_BAD_VALUE;
    auto* p = static_cast<char*>(buffer);
    // The offset advances with `done`: from position 1000, a first pread of 300 bytes makes the
    // next start at 1300.
    return whole(
        [&](size_t done) { return ::pread(fFd, p + done, size - done, off_t(position + off_t64(done))); },
        size, &fErrno);
}

ssize_t BFile::WriteAt(off_t64 position, const void* buffer, size_t size)
{
    if (fFd < 0) return B_NO_INIT;
    if (position < 0) return B_BAD_VALUE;
    const auto* p = static_cast<const char*>(buffer);
    return whole(
        [&](size_t done) { return ::pwrite(fFd, p + done, size - done, off_t(position + off_t64(done))); },
        size, &fErrno);
}

off_t64 BFile::Seek(off_t64 position, uint32 seek_mode)
{
    if (fFd < 0) return B_NO_INIT;
    const off_t at = ::lseek(fFd, static_cast<off_t>(position), static_cast<int>(seek_mode));
    return at < 0 ? Fail() : at;
}

// Being const, this returns the mapped error without recording it in fErrno, as GetSize does too.
off_t64 BFile::Position() const
{
    if (fFd < 0) return B_NO_INIT;
    const off_t at = ::lseek(fFd, 0, SEEK_CUR);
    return at < 0 ? status_of_errno(errno) : at;
}

// The descriptor's offset stays where it was, even when the file shrinks to less than that.
status_t BFile::SetSize(off_t64 size)
{
    if (fFd < 0) return B_NO_INIT;
    return ::ftruncate(fFd, static_cast<off_t>(size)) == 0 ? B_OK : static_cast<status_t>(Fail());
}

status_t BFile::GetSize(off_t64* size) const
{
    if (fFd < 0) return B_NO_INIT;
    if (size == nullptr) return B_BAD_VALUE;
    struct stat st;
    if (::fstat(fFd, &st) != 0) return status_of_errno(errno);
    *size = st.st_size;
    return B_OK;
}

// The duplicate shares its file offset with this object, so a sequential read or seek through one
// moves the other. It stays open after Close().
int BFile::Dup() const
{
    return fFd < 0 ? -1 : ::fcntl(fFd, F_DUPFD_CLOEXEC, 0);
}

status_t BFile::Sync()
{
    if (fFd < 0) return B_NO_INIT;
    return ::fsync(fFd) == 0 ? B_OK : static_cast<status_t>(Fail());
}
