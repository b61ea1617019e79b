// SPDX-License-Identifier: MIT
#include "input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileWords.h"
#include "png_picture.h"
#include "sprite_file.h"

namespace {

// Pipes are read this much at a time.
constexpr size_t stream_block = size_t(64) << 10;

result too_long(const std::string& name, const std::string& size)
{
    return fail(outcome::too_large, name, size + " bytes, more than a sprite file's 32-bit offsets reach");
}

// Up to `most` bytes of `fd` from where it stands into `into` (grown as
// they come): 0 or the errno.
int read_up_to(int fd, uint64 most, std::vector<unsigned char>* into)
{
    while (into->size() < most) {
        const size_t at = into->size();
        into->resize(at + size_t(std::min<uint64>(stream_block, most - at)));
        const ssize_t n = ::read(fd, into->data() + at, into->size() - at);
        into->resize(at + size_t(std::max<ssize_t>(n, 0)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
    }
    return 0;
}

// A pipe or a device read as it comes: its head says how far to read.
result read_stream(int fd, const std::string& name, whole_input* out)
{
    std::vector<unsigned char> bytes;
    try {
        if (const int error = read_up_to(fd, SPRITE_FILE_HEADER_SIZE, &bytes))
            return fail(outcome::unreadable, name, reason_of(error));
        const bool png = is_png(bytes.data(), bytes.size());
        uint64 end = bytes.size();
        if (png) {
            // One byte past the most, to know that it goes on.
            end = most_input_bytes + 1;
        } else if (bytes.size() == SPRITE_FILE_HEADER_SIZE) {
            // A sprite file ends where its free offset says; the walk
            // below says what is wrong with one that lies.
            const uint64 stated = uint64(le32(bytes.data() + offsetof(spr_hdr, free_offset)));
            end = std::clamp<uint64>(stated, SPRITE_FILE_OFFSET_BIAS + SPRITE_FILE_HEADER_SIZE,
                                     most_input_bytes + SPRITE_FILE_OFFSET_BIAS) -
                  SPRITE_FILE_OFFSET_BIAS;
        }
        if (const int error = read_up_to(fd, end, &bytes))
            return fail(outcome::unreadable, name, reason_of(error));
        if (bytes.size() > most_input_bytes)
            return too_long(name, "more than " + std::to_string(most_input_bytes));
        out->png = png;
        if (!png) out->not_sprites = list_sprites(bytes.data(), bytes.size()).error.message;
        if (!out->not_sprites.empty()) bytes.clear();
    } catch (const std::bad_alloc&) {
        return fail(outcome::no_memory, name);
    }
    out->bytes = std::move(bytes);
    return {};
}

} // namespace

int open_to_read(const std::string& path, struct stat* st)
{
    // Without waiting: opening a pipe that no program writes into blocks.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -errno;
    if (::fstat(fd, st) == 0) return fd;
    const int error = errno;
    ::close(fd);
    return -error;
}

result read_whole_input(const SpriteSource& source, const std::string& name, bool png, whole_input* out)
{
    *out = {};
    if (source.Size() > most_input_bytes) return too_long(name, std::to_string(source.Size()));
    unsigned char head[SPRITE_FILE_HEADER_SIZE] = {};
    const ssize_t got = source.ReadSome(0, head, sizeof head);
    if (got < 0) return fail(outcome::unreadable, name, "read error: " + reason_of(int(-got)));
    out->png = png && is_png(head, size_t(got));
    // Only a sprite file's headers are read before it is known to be one.
    if (!out->png) {
        out->not_sprites = source.Walk([](const sprite_entry&) { return true; }).message;
        if (!out->not_sprites.empty()) return {};
    }
    try {
        out->bytes.resize(size_t(source.Size()));
    } catch (const std::bad_alloc&) {
        return fail(outcome::no_memory, name);
    }
    return named(source.ReadAt(0, out->bytes.data(), out->bytes.size()), name);
}

result read_input_file(const std::string& path, whole_input* out, const std::function<void()>& waiting)
{
    *out = {};
    struct stat st;
    const int fd = open_to_read(path, &st);
    if (fd < 0) return fail(outcome::unreadable, path, reason_of(-fd));
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        SpriteSource source;
        if (result r = source.Adopt(fd, path); r.what != outcome::ok) return r;
        return read_whole_input(source, path, true, out);
    }
    // A pipe none has written into yet: told, then waited for until one
    // does or the last writer goes.
    pollfd ready = {fd, POLLIN, 0};
    if (S_ISFIFO(st.st_mode) && ::poll(&ready, 1, 0) == 0) {
        if (waiting) waiting();
        while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
        }
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const result r = read_stream(fd, path, out);
    ::close(fd);
    return r;
}
