// SPDX-License-Identifier: MIT
#include "output_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int name_attempts = 100;
const char name_letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
// As the system's own limit on links followed in one path.
constexpr int max_links = 40;

std::string directory_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1);
}

// The longest name the folder of `path` takes; 0 for no limit.
size_t longest_name_in(const std::string& path)
{
    const std::string dir = directory_of(path);
    errno = 0;
    const long most = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    if (most > 0) return size_t(most);
    return errno == 0 ? 0 : NAME_MAX;
}

// "NAME.tmp-XXXXXX" beside `target`; a name that would then be too long for
// its folder is cut short first, at a character's start, so that any name
// the folder takes can be written.
std::string temporary_name(const std::string& target)
{
    thread_local std::mt19937 random(std::random_device{}());
    const char suffix[] = ".tmp-";
    constexpr size_t letters = 6, added = sizeof suffix - 1 + letters;
    const size_t slash = target.rfind('/');
    const size_t leaf_start = slash == std::string::npos ? 0 : slash + 1;
    std::string name = target;
    const size_t most = longest_name_in(target);
    if (most > added && name.size() - leaf_start > most - added) {
        size_t cut = leaf_start + most - added;
        // UTF-8 continuation bytes are 10xxxxxx.
        while (cut > leaf_start && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    name += suffix;
    for (size_t i = 0; i < letters; ++i) name += name_letters[random() % (sizeof name_letters - 1)];
    return name;
}

// The file `path` names once the links at its end are followed: a link is
// replaced by what it points to, relative to the link's own directory.
int follow_links(const std::string& path, std::string* target)
{
    std::string at = path;
    for (int hop = 0; hop <= max_links; ++hop) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = at;
            return 0;
        }
        std::vector<char> link(PATH_MAX + 1);
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        if (size_t(n) >= link.size()) return ENAMETOOLONG;
        const std::string to(link.data(), size_t(n));
        at = to[0] == '/' ? to : directory_of(at) + to;
    }
    return ELOOP;
}

// Renames `from` to `to` unless something stands at `to`, which stays.
int rename_keeping(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot rename so: a second name is made only
    // where none stands, then the first goes.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return errno;
    // Nor link: looked at first, as well as such a file system allows.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Unfinished outputs, for the signal thread to undo: path to whether it is
// removed (true) or emptied. Every change to the files it names is made
// with its lock held, so a signal finds each file as it is listed. Never
// destroyed, so that a signal during exit still finds it.
struct pending_outputs {
    std::mutex lock;
    std::map<std::string, bool> paths;
};

pending_outputs& pending()
{
    static auto* const outputs = new pending_outputs;
    return *outputs;
}

} // namespace

int OutputFile::Open(const std::string& target, at_target rule)
{
    Discard();
    std::string file = target;
    if (rule == at_target::follow)
        if (const int error = follow_links(target, &file)) return error;
    struct stat st;
    if (rule == at_target::follow && ::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A pipe, a device or a terminal takes the bytes as they come;
        // renaming over it would put a plain file in its place.
        if (fFile.SetTo(file.c_str(), B_WRITE_ONLY) != B_OK) return fFile.LastErrno();
        fTarget = file;
        fRename = false;
        return 0;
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
            fKeep = rule == at_target::keep;
            return 0;
        }
        if (fFile.LastErrno() != EEXIST) return fFile.LastErrno() != 0 ? fFile.LastErrno() : EIO;
    }
    return EEXIST;
}

int OutputFile::OpenInPlace(const std::string& target)
{
    Discard();
    std::lock_guard<std::mutex> hold(pending().lock);
    // Made here, it goes again on failure; handed over, it is only emptied.
    fUndo = undo::remove;
    if (fFile.SetTo(target.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS) != B_OK) {
        fUndo = undo::empty;
        if (fFile.LastErrno() != EEXIST ||
            fFile.SetTo(target.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE) != B_OK) {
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

int OutputFile::Commit()
{
    if (fFile.InitCheck() != B_OK) return EBADF;
    // No fsync: the rename alone makes the file appear whole or not at all
    // to every reader, and a batch of thousands of icons would otherwise
    // wait on the disk for each one.
    int error = fFile.Close();
    std::lock_guard<std::mutex> hold(pending().lock);
    if (error == 0 && fRename) {
        if (fKeep)
            error = rename_keeping(fPending, fTarget);
        else if (std::rename(fPending.c_str(), fTarget.c_str()) != 0)
            error = errno;
    }
    // Kept, or undone: either way no longer pending.
    if (error == 0) fUndo = undo::none;
    Settle();
    return error;
}

void OutputFile::Discard()
{
    fFile.Unset();
    std::lock_guard<std::mutex> hold(pending().lock);
    Settle();
}

void OutputFile::Settle()
{
    if (fUndo == undo::remove) ::unlink(fPending.c_str());
    if (fUndo == undo::empty) ::truncate(fPending.c_str(), 0);
    pending().paths.erase(fPending);
    fPending.clear();
    fUndo = undo::none;
}

void clean_up_outputs_on_signals()
{
    static sigset_t signals;
    sigemptyset(&signals);
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
    // Blocked here, and so in every thread started from now on; only the
    // waiting thread takes them.
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    std::thread([] {
        int signal = 0;
        while (sigwait(&signals, &signal) != 0) {
        }
        // Held to the end: no output starts or finishes while the
        // unfinished ones go.
        pending().lock.lock();
        for (const auto& [path, remove] : pending().paths) {
            if (remove)
                ::unlink(path.c_str());
            else
                ::truncate(path.c_str(), 0);
        }
        std::signal(signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        std::raise(signal);
    }).detach();
}
