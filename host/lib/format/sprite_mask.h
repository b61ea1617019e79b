// SPDX-License-Identifier: MIT
// The masks of new-format sprites, as RISC OS 3.5 and later write them:
// one bit a pixel, or, with the alpha flag in the mode word, one byte of
// alpha a pixel; each mask row padded to whole words. The add-on reads
// every mask at the image's depth, so the hosts read these themselves.
// What lays such a mask out (a writer) and what reads it share these facts.
#ifndef HOST_SPRITE_MASK_H
#define HOST_SPRITE_MASK_H

#include "SpriteFile.h"

enum : uint32 {
    SPRITE_TYPE_SHIFT = 27,
    SPRITE_TYPE_BITS = 0xF,          // bits 27-30 of a new-format mode word
    SPRITE_MAX_TYPE = 7,             // types 1-7 have a depth
    SPRITE_ALPHA_FLAG = 0x80000000u, // bit 31: the mask is 8-bit alpha
    ONE_BIT_MASK_BPP = 1,
    ALPHA_MASK_BPP = 8,
    // An alpha mask re-laid as a mask at the image's depth: a pixel counts
    // as shown from this alpha on, so that every pixel that shows at all
    // keeps its colour and only alpha 0 is transparent.
    ALPHA_SHOWN_FROM = 1,
};

enum class mask_kind {
    none,
    image_depth, // an old-format sprite's: the image's size and depth
    one_bit,     // a new-format sprite's
    alpha,       // a new-format sprite's with the alpha flag
};

// The sprite type of a mode word as a new-format word holds it, the alpha
// flag aside; 0 for an old screen mode.
inline uint32 sprite_type_of(uint32 mode)
{
    return (mode >> SPRITE_TYPE_SHIFT) & SPRITE_TYPE_BITS;
}

inline bool has_alpha_flag(uint32 mode)
{
    return (mode & SPRITE_ALPHA_FLAG) != 0;
}

// A new-format mode word with a type that has a depth, read with the
// alpha flag clear.
inline bool is_new_format(uint32 mode)
{
    const uint32 type = sprite_type_of(mode);
    return type >= 1 && type <= SPRITE_MAX_TYPE;
}

inline mask_kind mask_kind_of(const spr_hdr& h)
{
    if (h.mask_offset == h.image_offset) return mask_kind::none;
    if (!is_new_format(h.mode)) return mask_kind::image_depth;
    return has_alpha_flag(h.mode) ? mask_kind::alpha : mask_kind::one_bit;
}

// Pixels a mask row holds, mirroring the image row pixel for pixel: the
// first_bit / bpp pixels the image row leaves unused, then its W visible
// ones. A mask's visible pixels therefore start at that pixel, not at its
// row's first bit.
inline uint64 mask_row_pixels(const spr_hdr& h, uint32 bpp)
{
    return uint64(h.first_bit / bpp) + uint64(visible_width(h, bpp));
}

// Words a row of a one-bit or alpha mask takes, padded to whole words.
inline uint64 mask_row_words(mask_kind kind, uint64 row_pixels)
{
    const uint64 per_word = 32 / (kind == mask_kind::alpha ? ALPHA_MASK_BPP : ONE_BIT_MASK_BPP);
    return (row_pixels + per_word - 1) / per_word;
}

#endif
