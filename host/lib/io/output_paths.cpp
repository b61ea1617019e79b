// SPDX-License-Identifier: MIT
#include "output_paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <linux/magic.h>
#include <random>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

const char name_letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
// As the system's own limit on links followed in one path.
constexpr int max_links = 40;

// The longest name the folder of `path` takes; 0 for no limit.
size_t longest_name_in(const std::string& path)
{
    const std::string dir = directory_of(path);
    errno = 0;
    const long most = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    if (most > 0) return size_t(most);
    return errno == 0 ? 0 : NAME_MAX;
}

// Whether the link at `path` is one of the system's links to a process's
// open descriptor (/proc/self/fd/N): what it reads as may be no path at
// all ("pipe:[1234]"), and opening it opens what the descriptor holds.
bool is_descriptor_link(const std::string& path)
{
    const std::string dir = directory_of(path);
    struct statfs fs;
    return ::statfs(dir.empty() ? "." : dir.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

} // namespace

std::string directory_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1);
}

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

int follow_links(const std::string& path, std::string* target, bool* descriptor)
{
    std::string at = path;
    *descriptor = false;
    for (int hop = 0; hop <= max_links; ++hop) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = at;
            return 0;
        }
        if (is_descriptor_link(at)) {
            *target = at;
            *descriptor = true;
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

std::string descriptor_path(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

bool descriptors_named()
{
    static const bool named = ::access("/proc/self/fd", X_OK) == 0;
    return named;
}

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

target_kind kind_of_target(const std::string& target)
{
    std::string file;
    bool descriptor = false;
    struct stat st;
    if (follow_links(target, &file, &descriptor) != 0) return target_kind::none;
    if (descriptor) return target_kind::stream;
    if (::stat(file.c_str(), &st) != 0) return target_kind::none;
    return S_ISREG(st.st_mode) ? target_kind::file : target_kind::stream;
}
