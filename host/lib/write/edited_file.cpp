// SPDX-License-Identifier: MIT
#include "edited_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "output_file.h"

namespace {

// Changes that each put a new file in place while this one waited.
constexpr int reopen_attempts = 100;

result changed(const std::string& path)
{
    return fail(outcome::write_failed, path,
                "changed by another program since it was read; nothing was written");
}

} // namespace

void EditedFile::Close()
{
    if (fFd >= 0) ::close(fFd);
    fFd = -1;
}

result EditedFile::Open(const std::string& path, const edit_rules& rules)
{
    Close();
    fPath = path;
    fExists = false;
    bool told = false;
    for (int attempt = 0; attempt < reopen_attempts; ++attempt) {
        struct stat st;
        const int fd = open_to_read(path, &st);
        if (fd == -ENOENT && rules.may_be_new) return {};
        if (fd < 0) return fail(outcome::unreadable, path, reason_of(-fd));
        if (!S_ISREG(st.st_mode) || kind_of_target(path) != target_kind::file) {
            ::close(fd);
            // A pipe, a device, or one of the process's descriptors
            // (/dev/stdin): nothing to put a changed file in place of.
            return fail(outcome::unreadable, path,
                        S_ISDIR(st.st_mode) ? reason_of(EISDIR) : "not a regular file");
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            if (!rules.wait) {
                ::close(fd);
                return fail(outcome::write_failed, path,
                            "another program is changing it; try again once it is done");
            }
            if (!told && rules.waiting) rules.waiting();
            told = true;
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
        // A file system without locks is changed all the same: the check
        // before replacing still keeps another program's change.
        struct stat now;
        if (::stat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
            ::fstat(fd, &fOpened) == 0) {
            fFd = fd;
            fExists = true;
            return {};
        }
        ::close(fd);
    }
    return fail(outcome::unreadable, path, "replaced again and again while waiting to change it");
}

result EditedFile::MayChange(bool force, const std::string& forcing) const
{
    if (!fExists) return {};
    const std::string how = forcing.empty() ? "" : " (" + forcing + ")";
    if (::faccessat(AT_FDCWD, fPath.c_str(), W_OK, AT_EACCESS) != 0) {
        const int error = errno;
        // Its owner could make it writable, and keeps owning it.
        const bool owner = ::geteuid() == 0 || ::geteuid() == fOpened.st_uid;
        if (error == EACCES && owner && force) return {};
        return fail(outcome::write_failed, fPath,
                    reason_of(error) + (error == EACCES && owner ? "; it is read-only" + how : ""));
    }
    if ((fOpened.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 && !force)
        return fail(outcome::write_failed, fPath, "read-only: its mode lets no one write to it" + how);
    return {};
}

result EditedFile::Read(whole_input* out, bool png) const
{
    SpriteSource source;
    const int fd = fFd >= 0 ? ::fcntl(fFd, F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0) return fail(outcome::unreadable, fPath, reason_of(fFd >= 0 ? errno : EBADF));
    if (result r = source.Adopt(fd, fPath); r.what != outcome::ok) return r;
    return read_whole_input(source, fPath, png, out);
}

bool EditedFile::Unchanged(const std::string& target) const
{
    struct stat now;
    return ::stat(target.c_str(), &now) == 0 && stamp_of(now) == stamp_of(fOpened);
}

result EditedFile::Replace(const void* bytes, size_t size)
{
    OutputFile output;
    if (const int error = output.Open(fPath, fExists ? at_target::follow : at_target::fresh))
        return fail(outcome::write_failed, fPath, output.Reason(error));
    if (fExists && (!output.Replaces() || !Unchanged(output.Target()))) return changed(fPath);
    if (output.Stream().Write(bytes, size) != ssize_t(size))
        return fail(outcome::write_failed, fPath, reason_of(output.Stream().LastErrno()));
    // Looked at again as late as can be: a program that changed it without
    // taking the lock keeps its change.
    if (fExists && !Unchanged(output.Target())) return changed(fPath);
    if (const int error = output.Commit()) return fail(outcome::write_failed, fPath, output.Reason(error));
    fWritten = output.Written();
    Close();
    return {};
}
