// SPDX-License-Identifier: MIT
// A sprite file as every host reads it: where it lies, for a host that
// must not hold it whole (only regular files, opened without waiting on a
// pipe or device, read by position), or from bytes in memory. The walk
// over its sprites reads their headers alone; each sprite reaches the
// add-on as a one-sprite file read from it, and is named in messages and
// tiles by its label.
#ifndef HOST_SPRITE_SOURCE_H
#define HOST_SPRITE_SOURCE_H

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <DataIO.h>

#include "file_stamp.h"
#include "sprite_file.h"
#include "sprite_walk.h"
#include "view_stream.h"

class SpriteSource {
  public:
    SpriteSource() = default;
    SpriteSource(const SpriteSource&) = delete;
    SpriteSource& operator=(const SpriteSource&) = delete;
    ~SpriteSource();

    // Opens `path` for reading, named by it; unreadable, naming it, when it
    // cannot (a pipe or a device is refused as "not a regular file").
    result Open(const std::string& path);
    // As Open, for the file open at `fd`, which it takes and closes.
    result Adopt(int fd, const std::string& path);
    uint64 Size() const { return fSize; }
    // Up to `size` bytes at `offset`, fewer at the end: the count, or
    // -errno. Safe from several threads at once, as ReadAt is.
    ssize_t ReadSome(uint64 offset, void* into, size_t size) const;
    // As byte_reader (unreadable); safe from several threads at once.
    result ReadAt(uint64 offset, void* into, size_t size) const;
    // Its sprites in order, their headers read a block at a time, as
    // walk_sprites walks them: the error that ended the walk early, ok
    // when none did; `needs` as there.
    result Walk(const sprite_visitor& each, uint64* needs = nullptr) const;
    // Its sprites as list_sprites lists bytes in memory, walked as above.
    sprite_list List() const;
    // Lets go of the file; what was learnt of it at Open stays.
    void Close();
    // Reads from `bytes` from now on, in place of the file: a file read
    // whole, or one made in memory.
    void Hold(std::shared_ptr<const std::vector<unsigned char>> bytes);
    // Reads the caller's `size` bytes at `data` from now on, in place of
    // the file; they must outlive it.
    void View(const unsigned char* data, size_t size);
    // The bytes given to Hold; null while it reads from the file or views
    // the caller's.
    const std::shared_ptr<const std::vector<unsigned char>>& Held() const { return fHeld; }

    // What its sprites' labels name the file by: the path it was opened by
    // until set; none for bytes of no file.
    void SetName(std::string name) { fName = std::move(name); }
    // The sprite as messages and tiles name it: "NAME[INDEX] SPRITE", or
    // "sprite INDEX SPRITE" where the file has no name; its name printable,
    // left out where it is empty.
    std::string Label(const sprite_entry& sprite) const;
    // The same file, unchanged in size and time, as `other` opened.
    bool SameAs(const SpriteSource& other) const { return fStamp == other.fStamp; }
    // The file as it was when opened.
    const file_stamp& Stamp() const { return fStamp; }

  private:
    int fFd = -1;
    uint64 fSize = 0;
    std::shared_ptr<const std::vector<unsigned char>> fHeld;
    // What it reads in place of the file: the held bytes or the caller's.
    bool fInMemory = false;
    const unsigned char* fBytes = nullptr;
    std::string fName;
    file_stamp fStamp;
};

// The one-sprite file of `sprite` (as one_sprite_file makes it), read
// from `source` as the add-on asks for it, never copied whole.
class OneSpriteIO : public HeadedIO {
  public:
    OneSpriteIO(const SpriteSource& source, const sprite_entry& sprite);

  private:
    ssize_t ReadBody(uint64 offset, void* buffer, size_t size) override;

    const SpriteSource& fSource;
    uint64 fOffset;
    unsigned char fHeader[SPRITE_FILE_HEADER_SIZE];
};

#endif
