// SPDX-License-Identifier: MIT
// A sprite's mask: none, a second plane at the image's depth and size (an
// old screen mode's), or, as RISC OS 3.5 and later write new-format
// sprites, one bit a pixel or, with the mode word's alpha flag, one byte
// of alpha a pixel, each mask row padded to whole words. The add-on reads
// every mask at the image's depth; hosts read and write the others.
#ifndef MIRVANE_SPRITE_MASK_H
#define MIRVANE_SPRITE_MASK_H

#include <SupportDefs.h>

#include "ModeWord.h"
#include "SpriteFile.h"
#include "SpriteLayout.h"

enum class mask_kind {
    none,        // the mask offset is the image's
    image_depth, // an old-format sprite's: the image's size and depth
    one_bit,     // a new-format sprite's, one bit a pixel
    alpha,       // a new-format sprite's with the alpha flag: 8 bits a pixel
};

enum : uint32 {
    ONE_BIT_MASK_BPP = 1,
    ALPHA_MASK_BPP = 8,
};

// The mask a header states, for showing: any word but an old screen mode
// states a new-format mask, whatever its type.
constexpr mask_kind stated_mask_kind(const spr_hdr& h)
{
    if (h.mask_offset == h.image_offset) return mask_kind::none;
    if (is_old_mode(h.mode)) return mask_kind::image_depth;
    return has_alpha_flag(h.mode) ? mask_kind::alpha : mask_kind::one_bit;
}

// The mask as a host reads it: as stated, but a word whose type has no
// depth keeps its mask at the image's depth, so that the add-on refuses
// the sprite for its type.
constexpr mask_kind mask_kind_of(const spr_hdr& h)
{
    if (h.mask_offset == h.image_offset) return mask_kind::none;
    if (!is_new_format(h.mode)) return mask_kind::image_depth;
    return stated_mask_kind(h);
}

// Bits a mask pixel takes beside an image of `image_bpp` bits.
constexpr uint32 mask_bpp_of(mask_kind kind, uint32 image_bpp)
{
    switch (kind) {
    case mask_kind::one_bit:
        return ONE_BIT_MASK_BPP;
    case mask_kind::alpha:
        return ALPHA_MASK_BPP;
    default:
        return image_bpp;
    }
}

// Pixels a mask row holds, mirroring the image row pixel for pixel: the
// first_bit / bpp pixels the image row leaves unused, then its W visible
// ones. A mask's visible pixels therefore start at that pixel, not at its
// row's first bit.
constexpr uint64 mask_row_pixels(const spr_hdr& h, uint32 bpp)
{
    return uint64(h.first_bit / bpp) + uint64(visible_width(h, bpp));
}

// Words a row of a one-bit or alpha mask takes, padded to whole words.
constexpr uint64 mask_row_words(mask_kind kind, uint64 row_pixels)
{
    return words_for_pixels(row_pixels, kind == mask_kind::alpha ? ALPHA_MASK_BPP : ONE_BIT_MASK_BPP);
}

#endif
