// SPDX-License-Identifier: MIT
#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int name_attempts = 100;

int error_of(const BFile& file)
{
    return file.LastErrno() != 0 ? file.LastErrno() : EIO;
}

bool write_all(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

int OutputFile::Open(const std::string& target, at_target rule, const std::function<void()>& waiting)
{
    Discard();
    fFolderFailed = false;
    fRename = fUnnamed = fKeep = fStood = false;
    const bool follows = rule == at_target::follow || rule == at_target::fresh;
    std::string file = target;
    bool descriptor = false;
    if (follows)
        if (const int error = follow_links(target, &file, &descriptor)) return error;
    if (descriptor) {
        // As the shell handed it over: written at its end, as writing to
        // the descriptor itself would be, so that output appended to a
        // file is appended.
        if (fFile.SetTo(file.c_str(), B_WRITE_ONLY | B_OPEN_AT_END) != B_OK) return error_of(fFile);
        fTarget = file;
        return 0;
    }
    struct stat st;
    const bool stands = ::lstat(file.c_str(), &st) == 0;
    // A pipe, a device or a terminal takes the bytes as they come;
    // renaming over it would put a plain file in its place.
    if (follows && stands && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return OpenStream(file, waiting);
    if (rule == at_target::fresh && stands) return EEXIST;
    if (const int error = OpenNew(file)) return FolderFailed(file, error);
    fKeep = rule == at_target::keep || rule == at_target::fresh;
    fStood = stands;
    if (stands && S_ISREG(st.st_mode))
        if (const int error = KeepOwnerAndMode(st)) {
            Discard();
            return error;
        }
    return 0;
}

int OutputFile::OpenStream(const std::string& file, const std::function<void()>& waiting)
{
    struct stat st;
    if (waiting && ::stat(file.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        // A pipe no program reads yet holds the open until one does: tried
        // without waiting first, so that the wait can be told.
        if (fFile.SetTo(file.c_str(), B_WRITE_ONLY | O_NONBLOCK) == B_OK) {
            const int fd = fFile.Dup();
            if (fd >= 0) {
                const int flags = ::fcntl(fd, F_GETFL);
                if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
                ::close(fd);
            }
        } else if (fFile.LastErrno() == ENXIO) {
            waiting();
            fFile.SetTo(file.c_str(), B_WRITE_ONLY);
        }
    } else {
        fFile.SetTo(file.c_str(), B_WRITE_ONLY);
    }
    if (fFile.InitCheck() != B_OK) return error_of(fFile);
    fTarget = file;
    return 0;
}

int OutputFile::OpenNew(const std::string& file)
{
    // Unnamed, where the folder's file system makes such files and /proc
    // lets Commit name it: nothing of it outlives a process killed before.
    const std::string dir = directory_of(file);
    if (descriptors_named() &&
        fFile.SetTo(dir.empty() ? "." : dir.c_str(), B_WRITE_ONLY | O_TMPFILE) == B_OK) {
        fHandle = fFile.Dup();
        if (fHandle >= 0) {
            fTarget = file;
            fRename = fUnnamed = true;
            return 0;
        }
        fFile.Unset();
    }
    // Created exclusively: nothing that stands at the name, a link planted
    // there included, is ever opened or followed.
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        const std::string temp = temporary_name(file);
        std::lock_guard<std::mutex> hold(pending().lock);
        if (fFile.SetTo(temp.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS) == B_OK) {
            pending().paths[temp] = true;
            fTarget = file;
            fPending = temp;
            fUndo = undo::remove;
            fRename = true;
            fHandle = fFile.Dup();
            if (fHandle >= 0) return 0;
            const int error = errno;
            fFile.Unset();
            Settle();
            return error;
        }
        if (fFile.LastErrno() != EEXIST) return error_of(fFile);
    }
    return EEXIST;
}

int OutputFile::KeepOwnerAndMode(const struct stat& replaced)
{
    // As an editor keeps them: the owner where the process may give it,
    // else the group at least; a bit that would now grant more than it did
    // is dropped.
    // Asked of the system only where they differ, as they seldom do.
    struct stat made;
    if (::fstat(fHandle, &made) != 0) return errno;
    mode_t mode = replaced.st_mode & 07777;
    const bool same = made.st_uid == replaced.st_uid && made.st_gid == replaced.st_gid;
    const bool owner = same || ::fchown(fHandle, replaced.st_uid, replaced.st_gid) == 0;
    const bool group = owner || ::fchown(fHandle, uid_t(-1), replaced.st_gid) == 0;
    if (!owner) mode &= ~mode_t(S_ISUID);
    if (!group) mode = (mode & ~mode_t(S_ISGID | S_IRWXG)) | ((mode & S_IRWXO) << 3);
    if (same && (made.st_mode & 07777) == mode) return 0;
    return ::fchmod(fHandle, mode) == 0 ? 0 : errno;
}

int OutputFile::OpenInPlace(const std::string& target)
{
    Discard();
    fFolderFailed = false;
    std::lock_guard<std::mutex> hold(pending().lock);
    // Made here, it goes again on failure; handed over, it is only emptied.
    fUndo = undo::remove;
    if (fFile.SetTo(target.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS) != B_OK) {
        fUndo = undo::empty;
        // None stood there, so it was the folder that made none.
        if (fFile.LastErrno() != EEXIST) {
            fUndo = undo::none;
            return FolderFailed(target, fFile.LastErrno() != 0 ? fFile.LastErrno() : EIO);
        }
        if (fFile.SetTo(target.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE) != B_OK) {
            fUndo = undo::none;
            return fFile.LastErrno() != 0 ? fFile.LastErrno() : EIO;
        }
    }
    pending().paths[target] = fUndo == undo::remove;
    fTarget = target;
    fPending = target;
    fRename = false;
    return 0;
}

int OutputFile::LinkInPlace()
{
    const std::string from = descriptor_path(fHandle);
    const auto link_as = [&](const std::string& name) {
        return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    };
    // One call names it where no file stands at the name, as always where
    // nothing may be replaced: a signal finds it unnamed or whole, so that
    // no lock is needed, and a batch into a fresh folder takes none.
    if (fKeep || !fStood) {
        const int error = link_as(fTarget);
        if (fKeep || error != EEXIST) return error;
    }
    // No call both names a file and replaces another: a name of its own
    // first, for the moment before the rename, which no signal may see.
    std::lock_guard<std::mutex> hold(pending().lock);
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        const std::string temp = temporary_name(fTarget);
        const int error = link_as(temp);
        if (error == EEXIST) continue;
        if (error != 0) return error;
        if (std::rename(temp.c_str(), fTarget.c_str()) == 0) return 0;
        const int rename_error = errno;
        ::unlink(temp.c_str());
        return rename_error;
    }
    return EEXIST;
}

int OutputFile::Commit()
{
    if (fFile.InitCheck() != B_OK) return EBADF;
    // No fsync: the rename alone makes the file appear whole or not at all
    // to every reader, and a batch of thousands of icons would otherwise
    // wait on the disk for each one.
    int error = fFile.Close();
    if (error == 0 && fUnnamed) {
        error = LinkInPlace();
        // Naming a file, or replacing one, is the folder's to allow.
        if (error != 0 && error != EEXIST) FolderFailed(fTarget, error);
    } else {
        std::lock_guard<std::mutex> hold(pending().lock);
        if (error == 0 && fRename) {
            if (fKeep)
                error = rename_keeping(fPending, fTarget);
            else if (std::rename(fPending.c_str(), fTarget.c_str()) != 0)
                error = errno;
            if (error != 0 && error != EEXIST) FolderFailed(fTarget, error);
        }
        // Kept, or undone: either way no longer pending.
        if (error == 0) fUndo = undo::none;
        Settle();
    }
    struct stat st;
    if (error == 0 && fHandle >= 0 && ::fstat(fHandle, &st) == 0) fWritten = stamp_of(st);
    Discard();
    return error;
}

int OutputFile::FolderFailed(const std::string& file, int error)
{
    fFolder = directory_of(file);
    fFolderFailed = true;
    return error;
}

std::string OutputFile::Reason(int error) const
{
    const std::string reason = std::strerror(error != 0 ? error : EIO);
    if (!fFolderFailed) return reason;
    std::string folder = fFolder.size() > 1 ? fFolder.substr(0, fFolder.size() - 1) : fFolder;
    return (folder.empty() ? "the current folder" : "the folder " + folder) + " cannot be written: " + reason;
}

void OutputFile::Discard()
{
    fFile.Unset();
    // An unnamed file, or none, leaves the signal thread nothing to undo.
    if (fUndo != undo::none || !fPending.empty()) {
        std::lock_guard<std::mutex> hold(pending().lock);
        Settle();
    }
    if (fHandle >= 0) ::close(fHandle);
    fHandle = -1;
}

void OutputFile::Settle()
{
    if (fUndo == undo::remove) ::unlink(fPending.c_str());
    if (fUndo == undo::empty) ::truncate(fPending.c_str(), 0);
    pending().paths.erase(fPending);
    fPending.clear();
    fUndo = undo::none;
}

ssize_t StandardOutput::Write(const void* buffer, size_t size)
{
    if (!write_all(STDOUT_FILENO, buffer, size)) return errno != 0 ? -errno : B_IO_ERROR;
    fPosition += off_t64(size);
    return ssize_t(size);
}

off_t64 StandardOutput::Seek(off_t64 position, uint32 mode)
{
    return (mode == SEEK_SET && position == fPosition) ? position : off_t64(B_NOT_SUPPORTED);
}
