#include "File.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

status_t status_of_errno(int error)
{
    switch (error) {
    case ENOENT: return B_ENTRY_NOT_FOUND;
    case EACCES:
    case EPERM: return B_PERMISSION_DENIED;
    case ENOMEM: return B_NO_MEMORY;
    case EINVAL: return B_BAD_VALUE;
    default: return B_IO_ERROR;
    }
}

} // namespace

BFile::BFile() = default;

BFile::BFile(const char* path, uint32 open_mode) { SetTo(path, open_mode); }

BFile::~BFile() { Unset(); }

status_t BFile::SetTo(const char* path, uint32 open_mode)
{
    Unset();
    if (path == nullptr) return fStatus = B_BAD_VALUE;
    do {
        fFd = ::open(path, static_cast<int>(open_mode) | O_CLOEXEC, 0644);
    } while (fFd < 0 && errno == EINTR);
    if (fFd < 0) {
        fErrno = errno;
        return fStatus = status_of_errno(fErrno);
    }
    fErrno = 0;
    return fStatus = B_OK;
}

void BFile::Unset()
{
    if (fFd >= 0) ::close(fFd);
    fFd = -1;
    fStatus = B_NO_INIT;
}

ssize_t BFile::Fail()
{
    fErrno = errno;
    return status_of_errno(fErrno);
}

ssize_t BFile::Read(void* buffer, size_t size)
{
    if (fFd < 0) return B_NO_INIT;
    size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < size) {
        const ssize_t n = ::read(fFd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? static_cast<ssize_t>(done) : Fail();
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
    if (fFd < 0) return B_NO_INIT;
    size_t done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < size) {
        const ssize_t n = ::write(fFd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) Fail();
            return done > 0 ? static_cast<ssize_t>(done) : (n < 0 ? status_of_errno(fErrno) : 0);
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

ssize_t BFile::ReadAt(off_t64 position, void* buffer, size_t size)
{
    if (fFd < 0) return B_NO_INIT;
    if (position < 0) return B_BAD_VALUE;
    size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < size) {
        const ssize_t n = ::pread(fFd, bytes + done, size - done,
                                  static_cast<off_t>(position + static_cast<off_t64>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? static_cast<ssize_t>(done) : Fail();
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

ssize_t BFile::WriteAt(off_t64 position, const void* buffer, size_t size)
{
    if (fFd < 0) return B_NO_INIT;
    if (position < 0) return B_BAD_VALUE;
    size_t done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < size) {
        const ssize_t n = ::pwrite(fFd, bytes + done, size - done,
                                   static_cast<off_t>(position + static_cast<off_t64>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) Fail();
            return done > 0 ? static_cast<ssize_t>(done) : (n < 0 ? status_of_errno(fErrno) : 0);
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

off_t64 BFile::Seek(off_t64 position, uint32 seek_mode)
{
    if (fFd < 0) return B_NO_INIT;
    const off_t at = ::lseek(fFd, static_cast<off_t>(position), static_cast<int>(seek_mode));
    return at < 0 ? Fail() : at;
}

off_t64 BFile::Position() const
{
    if (fFd < 0) return B_NO_INIT;
    const off_t at = ::lseek(fFd, 0, SEEK_CUR);
    return at < 0 ? status_of_errno(errno) : at;
}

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

status_t BFile::Sync()
{
    if (fFd < 0) return B_NO_INIT;
    return ::fsync(fFd) == 0 ? B_OK : static_cast<status_t>(Fail());
}
