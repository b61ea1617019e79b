// SPDX-License-Identifier: MIT
// Files read whole to make sprites from or to change: never more than a
// sprite file's 32-bit offsets reach, and told apart by their heads (and a
// sprite file's by its sprites' headers) before they are read whole, so
// that a long file of neither kind is refused at once, whatever its size.
#ifndef HOST_INPUT_FILE_H
#define HOST_INPUT_FILE_H

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <SpriteFile.h>

#include "diagnosis.h"
#include "sprite_source.h"

struct whole_input {
    std::vector<unsigned char> bytes;
    bool png = false;
    // Why it is no sprite file, when it is no PNG image either: then no
    // more than its head and its sprites' headers were read, and `bytes`
    // is empty.
    std::string not_sprites;
};

// Opens `path` to read without waiting on a pipe that no program writes
// into yet, and tells what it is in `st`: the descriptor, which the caller
// closes, or minus the errno.
int open_to_read(const std::string& path, struct stat* st);

// The most a file read whole may hold: where a sprite file's offsets,
// which count from 4 bytes before it, end.
constexpr uint64 most_input_bytes = 0xFFFFFFFFu - SPRITE_FILE_OFFSET_BIAS;

// What `source` reads, whole: a PNG image where `png` allows one, else a
// sprite file whose sprites' headers walk to their end. Fails as too large
// beyond most_input_bytes, as out of memory, or with the read error.
result read_whole_input(const SpriteSource& source, const std::string& name, bool png, whole_input* out);

// The same for the file at `path`, a PNG image allowed. A pipe or a device
// is read as it comes, up to the end a sprite file's header states, or to
// most_input_bytes for a PNG image; a pipe that no program has written into
// yet is waited for, `waiting` told first.
result read_input_file(const std::string& path, whole_input* out, const std::function<void()>& waiting = {});

#endif
