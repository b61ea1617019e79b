// SPDX-License-Identifier: MIT
// How a sprite lies in its bytes: pixels packed into little-endian words
// from the lowest bits up, rows of whole words, an image plane of
// (width_words + 1) x (height_lines + 1) words after the palette, and the
// palette's entries from the end of the sprite's own header to the image.
#ifndef MIRVANE_SPRITE_LAYOUT_H
#define MIRVANE_SPRITE_LAYOUT_H

#include <cstddef>
#include <cstring>

#include <CheckedSize.h>
#include <SupportDefs.h>

#include "FileWords.h"
#include "SpriteFile.h"

enum : uint32 { WORD_BITS = 32 };

// The bits of one pixel of `bpp` bits.
constexpr uint32 pixel_mask_of(uint32 bpp)
{
    return bpp == WORD_BITS ? 0xFFFFFFFFu : (1u << bpp) - 1;
}

constexpr uint32 pixels_per_word(uint32 bpp)
{
    return WORD_BITS / bpp;
}

// Words a row of `width` pixels of `bpp` bits takes, the first pixel in
// the lowest bits of the first word.
constexpr uint64 words_for_pixels(uint64 width, uint32 bpp)
{
    return (width * bpp + WORD_BITS - 1) / WORD_BITS;
}

// Visible width in pixels, computed wide so that no field can wrap it; the
// bit fields must lie from 0 to 31. At a depth that does not divide a
// word (24 bits), pixels run across words: a row holds the whole pixels
// its used bits take, after the first_bit / bpp it leaves unused.
constexpr int64 visible_width(const spr_hdr& h, uint32 bpp)
{
    if (WORD_BITS % bpp != 0)
        return ((int64(h.width_words) + 1) * WORD_BITS - int64(SPRITE_MAX_BIT - h.last_bit)) / bpp -
               int64(h.first_bit / bpp);
    const int64 pword = pixels_per_word(bpp);
    return (int64(h.width_words) + 1) * pword - int64(h.first_bit / bpp) -
           int64((SPRITE_MAX_BIT - h.last_bit) / bpp);
}

constexpr uint64 row_words_of(const spr_hdr& h)
{
    return uint64(h.width_words) + 1;
}

// The bytes of the image plane (and of a mask at the image's depth);
// false when they do not fit 64 bits, as each factor may be 2^32.
inline bool plane_bytes_of(const spr_hdr& h, uint64* plane)
{
    return size_product(plane, row_words_of(h), uint64(h.height_lines) + 1, FILE_WORD_BYTES);
}

// The palette's bytes: from the end of the sprite's own header to the
// image, none when the image starts there or before.
constexpr uint32 palette_bytes_of(const spr_hdr& h)
{
    return h.image_offset > SPRITE_PALETTE_OFFSET ? h.image_offset - SPRITE_PALETTE_OFFSET : 0;
}

// A sprite's own header, from its next_offset word at `sprite` to its
// mode word (SPRITE_PALETTE_OFFSET bytes), into those fields of `h`.
inline void read_sprite_fields(const unsigned char* sprite, spr_hdr* h)
{
    const auto at = [sprite](size_t field) { return le32(sprite + field - SPRITE_START); };
    h->next_offset = at(offsetof(spr_hdr, next_offset));
    std::memcpy(h->sprite_name, sprite + SPRITE_NAME_OFFSET, SPRITE_NAME_SIZE);
    h->width_words = at(offsetof(spr_hdr, width_words));
    h->height_lines = at(offsetof(spr_hdr, height_lines));
    h->first_bit = at(offsetof(spr_hdr, first_bit));
    h->last_bit = at(offsetof(spr_hdr, last_bit));
    h->image_offset = at(offsetof(spr_hdr, image_offset));
    h->mask_offset = at(offsetof(spr_hdr, mask_offset));
    h->mode = at(offsetof(spr_hdr, mode));
}

#endif
