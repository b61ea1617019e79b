// SPDX-License-Identifier: MIT
// The walk over the sprites of a file, through any reader of its bytes:
// list_sprites walks bytes in memory, a host that leaves the file where it
// lies walks it by position.
#ifndef HOST_SPRITE_WALK_H
#define HOST_SPRITE_WALK_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "diagnosis.h"
#include "sprite_file.h"

// Reads exactly `size` bytes at `offset`; the reason, unnamed, when they
// cannot be had.
typedef std::function<result(uint64 offset, void* into, size_t size)> byte_reader;
// Takes each sprite in turn; false ends the walk there, as no error.
typedef std::function<bool(const sprite_entry&)> sprite_visitor;

// Walks the sprites of `size` bytes read through `read`, bounded by the
// sprite count, the free offset and the end of the data; a next_offset
// below a sprite header's size or past the end ends the walk with an
// error naming the sprite. Data of another image format ends it at once,
// saying which. The error that ended it early, unnamed (not_sprite, or
// the reader's failure), ok when none did. Where a sprite reaches past the
// end, `needs` (when given) is set to the file size it would take; 0
// otherwise.
result walk_sprites(const byte_reader& read, uint64 size, const sprite_visitor& each,
                    uint64* needs = nullptr);

struct sprite_list {
    std::vector<sprite_entry> sprites;
    result error; // why the list ended early, as walk_sprites says; ok when it did not
    // Where the sprite the list ended at would end, by its next_offset (or
    // its header, where that is cut), when that lies past the end of the
    // data; 0 otherwise.
    uint64 needs = 0;
};

// The sprites of `size` bytes in memory, as walk_sprites walks them.
sprite_list list_sprites(const unsigned char* data, size_t size);

#endif
