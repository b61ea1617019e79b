// SPDX-License-Identifier: MIT
// The layout of a RISC OS sprite file, as far as its header goes: what the
// add-on reads and what hosts that walk a file's sprites read too. Every
// word is little-endian in the file (FileWords.h); the mode word's fields
// are in ModeWord.h, rows and planes in SpriteLayout.h.
#ifndef MIRVANE_SPRITE_FILE_H
#define MIRVANE_SPRITE_FILE_H

#include <SupportDefs.h>

#include "ModeWord.h"

// The first 56 bytes of a sprite file: the file header and the first
// sprite's header.
struct spr_hdr {
    uint32 sprite_count;
    uint32 first_offset; // from 4 bytes before the file's start
    uint32 free_offset;  // likewise
    uint32 next_offset;  // this sprite's size in bytes
    char sprite_name[12];
    uint32 width_words;  // words a row, minus one
    uint32 height_lines; // rows, minus one
    uint32 first_bit;    // first bit used in a row's first word
    uint32 last_bit;     // last bit used in a row's last word
    uint32 image_offset; // from the sprite's start
    uint32 mask_offset;  // likewise; the image's when there is no mask
    uint32 mode;
};

enum : uint32 {
    SPRITE_HEADER_SIZE = 56,
    // The file header: count, first offset and free offset.
    SPRITE_FILE_HEADER_SIZE = 12,
    // File offsets count from this many bytes before the file's start.
    SPRITE_FILE_OFFSET_BIAS = 4,
    SPRITE_FIRST_OFFSET = 16,
    // Offsets inside a sprite count from its start, this far into the file.
    SPRITE_START = 12,
    // A sprite's own header, from next_offset to mode; a palette follows
    // it and runs up to the image.
    SPRITE_PALETTE_OFFSET = 44,
    SPRITE_NAME_OFFSET = 4, // in a sprite's own header
    SPRITE_NAME_SIZE = 12,
    SPRITE_MAX_PALETTE_BYTES = 2048,
    SPRITE_MAX_BIT = 31, // a row's bit fields name a bit of a word
    PALETTE_ENTRY_BYTES = 8,
    PALETTE_SIZE = 256,
};

static_assert(sizeof(spr_hdr) == SPRITE_HEADER_SIZE, "spr_hdr mirrors the file's 56 bytes");
static_assert(SPRITE_START == SPRITE_FIRST_OFFSET - SPRITE_FILE_OFFSET_BIAS,
              "the first sprite follows the file header");
static_assert(offsetof(spr_hdr, next_offset) == SPRITE_START, "a sprite's own header starts at next_offset");

// The bitmap header states its bounds as floats, which hold every whole
// number only up to 2^24: a longer side would be announced wrongly.
inline constexpr int64 SPRITE_MAX_SIDE = int64(1) << 24;
// The bitmap header's data-size field, which the widest output (4 bytes a
// pixel, rows of whole 4-pixel groups) must fit.
inline constexpr uint64 BITMAP_MAX_DATA_BYTES = 0xFFFFFFFFu;
inline constexpr uint64 BITMAP_WIDEST_PIXEL_BYTES = 4;

#endif
