// SPDX-License-Identifier: MIT
#include "sprite_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Headers are read a block at a time: a file of many small sprites is
// walked in few reads, a file of large ones reads a block a sprite.
constexpr size_t walk_block = size_t(64) << 10;

} // namespace

SpriteSource::~SpriteSource()
{
    Close();
}

void SpriteSource::Close()
{
    // The descriptor goes back to -1, so the destructor closes nothing a second time after an
    // explicit Close.
    if (fFd >= 0) ::close(fFd);
    fFd = -1;
}

result SpriteSource::Open(const std::string& path)
{
    // Without waiting: opening a pipe with no writer would block.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(outcome::unreadable, path, reason_of(errno));
    return Adopt(fd, path);
}

// Owns `fd` from the start: both refusals close it. Members change only after the checks, so a
// refused file leaves the source reading what it read before.
result SpriteSource::Adopt(int fd, const std::string& path)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Saved first, since close may change errno.
        const int error = errno;
        ::close(fd);
        return fail(outcome::unreadable, path, reason_of(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        // A folder is said as every command says it.
        return fail(outcome::unreadable, path,
                    S_ISDIR(st.st_mode) ? reason_of(EISDIR) : "not a regular file");
    }
    if (fFd >= 0) ::close(fFd);
    fFd = fd;
    fSize = uint64(st.st_size);
    fStamp = stamp_of(st);
    // Drops bytes given to Hold or View, so that reads go to the descriptor again.
    fHeld.reset();
    fInMemory = false;
    fBytes = nullptr;
    fName = path;
    return {};
}

void SpriteSource::Hold(std::shared_ptr<const std::vector<unsigned char>> bytes)
{
    // View comes first because it resets fHeld; set before it, the new bytes would be let go at
    // once. The parameter keeps them alive meanwhile.
    View(bytes->data(), bytes->size());
    fHeld = std::move(bytes);
}

// Replaces the file as what is read, while fName and fStamp stay as they were.
void SpriteSource::View(const unsigned char* data, size_t size)
{
    Close();
    fHeld.reset();
    fInMemory = true;
    fBytes = data;
    fSize = size;
}

std::string SpriteSource::Label(const sprite_entry& sprite) const
{
    const std::string index = std::to_string(sprite.index);
    const std::string at = fName.empty() ? "sprite " + index : fName + "[" + index + "]";
    return sprite.name.empty() ? at : at + " " + printable_name(sprite.name);
}

// Each pread carries its own offset, so calls from several threads share no file position. The
// loop goes on after a partial read, so a count below `size` means the end was met.
ssize_t SpriteSource::ReadSome(uint64 offset, void* into, size_t size) const
{
    if (fInMemory) {
        if (offset >= fSize) return 0;
        const size_t n = size_t(std::min<uint64>(size, fSize - offset));
        if (n > 0) std::memcpy(into, fBytes + offset, n);
        return ssize_t(n);
    }
    auto* p = static_cast<unsigned char*>(into);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fFd, p + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // An error drops the count of bytes already read; the caller gets the error alone.
        if (n < 0) return -errno;
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

result SpriteSource::ReadAt(uint64 offset, void* into, size_t size) const
{
    const ssize_t n = ReadSome(offset, into, size);
    if (n < 0) return unnamed(outcome::unreadable, "read error: " + reason_of(int(-n)));
    // The file shrank since it was opened.
    if (size_t(n) < size)
        return unnamed(outcome::unreadable,
                       "read error: the file ends at byte " + std::to_string(offset + uint64(n)));
    return {};
}

// Serves the walk's small reads from one block that is refilled when a read is not wholly inside
// it. In a file of 200000 bytes the first block holds bytes 0 to 65535; 20 bytes asked at 65530
// would end past it, so a new block is loaded starting at 65530.
result SpriteSource::Walk(const sprite_visitor& each, uint64* needs) const
{
    std::vector<unsigned char> block;
    uint64 block_at = 0;
    const byte_reader buffered = [&](uint64 offset, void* into, size_t size) {
        if (offset < block_at || offset + size > block_at + block.size()) {
            // Cut at the file's end. This relies on walk_sprites asking only for bytes inside
            // fSize: otherwise the subtraction could wrap, or the block come out smaller than the
            // copy below needs.
            const uint64 length = std::min<uint64>(std::max(size, walk_block), fSize - offset);
            block.resize(size_t(length));
            block_at = offset;
            if (result r = ReadAt(offset, block.data(), block.size()); r.what != outcome::ok) {
                // Emptied so that a later read, such as the second look walk_sprites takes at the
                // file's start, is not served from a block that failed to load.
                block.clear();
                return r;
            }
        }
        std::memcpy(into, block.data() + (offset - block_at), size);
        return result{};
    };
    return walk_sprites(buffered, fSize, each, needs);
}

sprite_list SpriteSource::List() const
{
    sprite_list list;
    // Sprites found before an error stay in the list beside it.
    list.error = Walk(
        [&list](const sprite_entry& sprite) {
            list.sprites.push_back(sprite);
            return true;
        },
        &list.needs);
    return list;
}

OneSpriteIO::OneSpriteIO(const SpriteSource& source, const sprite_entry& sprite)
    : fSource(source), fOffset(sprite.offset)
{
    one_sprite_file_header(sprite.size, fHeader);
    // The base keeps a pointer to the header, not a copy, which is why fHeader is a member and not
    // a local of this constructor.
    SetBytes(fHeader, sizeof fHeader, SPRITE_FILE_HEADER_SIZE + uint64(sprite.size));
}

// `offset` counts from the end of the made header, so 0 is the sprite's first byte in the source.
ssize_t OneSpriteIO::ReadBody(uint64 offset, void* buffer, size_t size)
{
    const ssize_t n = fSource.ReadSome(fOffset + offset, buffer, size);
    // ReadSome returns the reason negated; it is also put in errno, where RecordingStream::Record
    // looks for it.
    if (n < 0) errno = int(-n);
    return n;
}
