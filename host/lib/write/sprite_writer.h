// SPDX-License-Identifier: MIT
// One sprite's bytes as RISC OS writes them, from its pixel values: the
// header, the palette as pairs of words, rows padded to whole words, and
// the mask in the form its format takes.
#ifndef HOST_SPRITE_WRITER_H
#define HOST_SPRITE_WRITER_H

#include <string>
#include <vector>

#include <SupportDefs.h>

#include "ModeWord.h"
#include "SpriteFile.h"
#include "SpriteMask.h"
#include "diagnosis.h"

struct sprite_image {
    std::string name; // as it goes in the file: see sprite_name_of
    uint32 width = 0;
    uint32 height = 0;
    uint32 bpp = 0;  // 1, 2, 4, 8, 16 or 32
    uint32 mode = 0; // the mode word, as written
    // Colour words, red in bits 8-15, green 16-23, blue 24-31; empty for a
    // sprite shown in the default palette of its depth.
    std::vector<uint32> palette;
    std::vector<uint32> pixels;       // width x height values of bpp bits
    mask_kind mask = mask_kind::none; // how it says which pixels show
    // width x height: 0 for a pixel that does not show, else one that
    // does; with an alpha mask, the alpha itself.
    std::vector<uint8> mask_values;
};

constexpr uint32 sprite_name_chars = SPRITE_NAME_SIZE;

// `width` values of `bpp` bits packed as a sprite row is: whole words,
// the first pixel in the lowest bits. `words` takes (width * bpp + 31) / 32
// words, all of which this writes.
void pack_sprite_row(const uint32* values, uint32 width, uint32 bpp, uint32* words);

// `wanted` as RISC OS holds a sprite name: lower case, 1 to 12 printable
// characters other than space; else unsupported, unnamed, saying why.
result sprite_name_of(const std::string& wanted, std::string* name);
// The same of a name given as UTF-8 text, as printable_name shows one:
// its characters in RISC OS Latin-1 (bytes from 0x80 on for the letters
// beyond ASCII), ASCII letters in lower case.
result sprite_name_of_text(const std::string& text, std::string* name);

// Whether two names are one to RISC OS, which ignores case.
bool same_sprite_name(const std::string& a, const std::string& b);

// The most a sprite may take: the file's offsets, which count from 4
// bytes before the file and past its 12-byte header, are 32-bit.
constexpr uint64 max_sprite_bytes = 0xFFFFFFFFu - SPRITE_FIRST_OFFSET;

// The bytes a sprite of this shape takes, wide so that nothing wraps.
uint64 sprite_size_of(uint64 width, uint64 height, uint32 bpp, uint32 palette_entries, mask_kind mask);

// Why a sprite of this shape cannot be written: its size beyond the
// format's 32-bit fields, or a side or bitmap its readers refuse (the
// same words as theirs); empty when it can.
std::string sprite_size_problem(uint64 width, uint64 height, uint32 bpp, uint32 palette_entries,
                                mask_kind mask);

// Where the parts of a sprite of `form` lie, from its next_offset word:
// its size, where its image and mask start, and the bytes of a row of
// each (0 for a mask it has not).
struct sprite_layout {
    uint64 size = 0;
    uint32 image_offset = 0;
    uint32 mask_offset = 0;
    uint64 image_row = 0;
    uint64 mask_row = 0;
};
// The form's pixels and mask values are not read, here and below.
sprite_layout layout_of(const sprite_image& form);

// The sprite's first image_offset bytes: its header and palette.
void put_sprite_header(const sprite_image& form, unsigned char* out);
// A row of its image from `form.width` values of its depth, and of its
// mask from as many mask values (as mask_values holds them).
void put_image_row(const sprite_image& form, const uint32* values, unsigned char* out);
void put_mask_row(const sprite_image& form, const uint8* mask, unsigned char* out);

// Lays out the sprite of `form` in `out`, from its next_offset word at
// byte `at` on, the bytes before it left zero: the header and palette
// written, the planes for put_sprite_row to fill. Unnamed, too large when
// the form cannot be written (sprite_size_problem) or no_memory.
result begin_sprite(const sprite_image& form, size_t at, std::vector<unsigned char>* out);

// Row `y` of the sprite begin_sprite laid out at `sprite` (its
// next_offset word), as put_image_row and put_mask_row make them.
void put_sprite_row(const sprite_image& form, uint32 y, const uint32* values, const uint8* mask,
                    unsigned char* sprite);

// The sprite's bytes, from its next_offset word on; the failure, unnamed,
// when it cannot be written, as begin_sprite says.
result write_sprite(const sprite_image& sprite, std::vector<unsigned char>* out);

#endif
