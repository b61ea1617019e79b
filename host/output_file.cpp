#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read once before any thread starts: umask can only be read by setting it.
const mode_t process_umask = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

} // namespace

int output_file::Open(const std::string& target)
{
    Discard();
    std::string temp = target + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return errno;
    // Like any new file: what the umask allows, not mkstemp's 0600.
    ::fchmod(fd, 0666 & ~process_umask);
    ::close(fd);
    // The file was created exclusively above; opening it again by name
    // without O_CREAT cannot follow anything planted since, only fail.
    if (fFile.SetTo(temp.c_str(), B_WRITE_ONLY) != B_OK) {
        const int error = fFile.LastErrno();
        ::unlink(temp.c_str());
        return error != 0 ? error : EIO;
    }
    fTarget = target;
    fTemp = temp;
    return 0;
}

int output_file::Commit()
{
    if (fTemp.empty()) return EBADF;
    int error = 0;
    if (fFile.Sync() != B_OK) error = fFile.LastErrno() != 0 ? fFile.LastErrno() : EIO;
    fFile.Unset();
    if (error == 0 && std::rename(fTemp.c_str(), fTarget.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(fTemp.c_str());
    }
    fTemp.clear();
    return error;
}

void output_file::Discard()
{
    fFile.Unset();
    if (!fTemp.empty()) ::unlink(fTemp.c_str());
    fTemp.clear();
}
