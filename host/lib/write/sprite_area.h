// SPDX-License-Identifier: MIT
// A sprite file as the bytes of each of its sprites, for making and
// changing files: every sprite kept is copied as it stands.
#ifndef HOST_SPRITE_AREA_H
#define HOST_SPRITE_AREA_H

#include <string>
#include <vector>

#include <SupportDefs.h>

#include "diagnosis.h"

struct sprite_area {
    // Bytes between the file header and the first sprite, kept as they are.
    std::vector<unsigned char> extension;
    std::vector<std::vector<unsigned char>> sprites; // each from its next_offset on
    size_t dropped = 0;                              // bytes after the last sprite, which no sprite holds
};

// Splits a sprite file into its sprites; unreadable, unnamed, when its
// header and its sprites disagree, so that nothing of it would be lost by
// rewriting it (or no_memory).
result split_sprite_file(const unsigned char* data, size_t size, sprite_area* area);

// The file: header (count, first offset, free offset), the extension, then
// the sprites; too large, unnamed, when it would not fit the 32-bit offsets
// (or no_memory).
result join_sprite_file(const sprite_area& area, std::vector<unsigned char>* out);

// The index of the sprite named `name`, whatever its case, as RISC OS
// finds it; -1 for none.
long find_sprite(const sprite_area& area, const std::string& name);

// `sprite` in place of the one of its name, or after the others; true
// when it replaced one.
bool put_sprite(sprite_area* area, const std::vector<unsigned char>& sprite);

// A sprite's name field up to its first NUL, and the field set to `name`
// (at most 12 bytes), NUL-padded.
std::string name_of_sprite(const std::vector<unsigned char>& sprite);
void set_sprite_name(std::vector<unsigned char>* sprite, const std::string& name);

#endif
