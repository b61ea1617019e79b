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
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    // Like any new file: what the umask allows, not mkstemp's 0600.
    ::fchmod(fd, 0666 & ~process_umask);
    fStream.Adopt(fd);
    fTarget = target;
    fTemp = temp;
    return 0;
}

int output_file::Commit()
{
    if (fTemp.empty()) return EBADF;
    // No fsync: the rename alone makes the file appear whole or not at all
    // to every reader, and a batch of thousands of icons would otherwise
    // wait on the disk for each one.
    int error = fStream.Close();
    if (error == 0 && std::rename(fTemp.c_str(), fTarget.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(fTemp.c_str());
    fTemp.clear();
    return error;
}

void output_file::Discard()
{
    fStream.Close();
    if (!fTemp.empty()) ::unlink(fTemp.c_str());
    fTemp.clear();
}
