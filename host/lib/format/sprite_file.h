// SPDX-License-Identifier: MIT
// The sprites of a sprite file, one at a time: the add-on reads only the
// first, so the host hands it each sprite as a one-sprite file of its own;
// and their headers and names as the host reads and shows them.
#ifndef HOST_SPRITE_FILE_H
#define HOST_SPRITE_FILE_H

#include <string>
#include <vector>

#include <SupportDefs.h>

#include "SpriteFile.h"

struct sprite_entry {
    uint32 index;
    size_t offset;    // where the sprite starts in the file
    uint32 size;      // its next_offset
    std::string name; // the 12-byte name field up to its first NUL
};

// A file holding only `sprite`: file header (count 1, first offset 16, free
// offset 16 + its size), then the sprite's bytes unchanged.
std::vector<unsigned char> one_sprite_file(const unsigned char* data, const sprite_entry& sprite);
// The 12 bytes that start that file.
void one_sprite_file_header(uint32 sprite_size, unsigned char* header);

// The file header and first sprite header of `data`, words in host order;
// false when it is shorter than they are.
bool read_sprite_header(const unsigned char* data, size_t size, spr_hdr* header);

// The name for messages and windows, in UTF-8: bytes 0x80-0xFF as the
// RISC OS Latin-1 characters they stand for, control bytes as '?'.
std::string printable_name(const std::string& name);

// The bytes in RISC OS Latin-1 of a name given as UTF-8 `text`, as
// printable_name shows them; false where `text` is not UTF-8 or holds a
// character that set lacks.
bool riscos_latin1_of(const std::string& text, std::string* bytes);
// The same, where a name is looked for or judged by the rules of names:
// each character that set has as its byte, any other left as it stands,
// for those rules to refuse.
std::string name_bytes_of(const std::string& text);

// The name for a file: letters, digits, '_', '-', '!' and '.' kept, anything
// else '_'; an empty name or one starting with '.' gets a leading '_'.
std::string safe_file_name(const std::string& name);

#endif
