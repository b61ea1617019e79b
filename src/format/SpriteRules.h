// SPDX-License-Identifier: MIT
// The rules a sprite's header must keep to be read, stated once: the
// add-on's reader checks them in this order and answers yes or no; hosts
// name the first one broken, in the same order because it is this one.
#ifndef MIRVANE_SPRITE_RULES_H
#define MIRVANE_SPRITE_RULES_H

#include <CheckedSize.h>
#include <SupportDefs.h>

#include "FileWords.h"
#include "ModeWord.h"
#include "SpriteFile.h"
#include "SpriteLayout.h"
#include "SpriteMask.h"

enum class rule {
    none,
    short_header,    // the file ends inside the header
    first_offset,    // the first sprite is not at offset 16
    unknown_mode,    // an old screen mode above 28
    text_mode,       // an old screen mode without pixels
    sprite_type,     // a sprite type that is not read
    jpeg_type,       // a sprite of JPEG data
    ycbcr_type,      // a sprite of YCbCr data
    first_bit,       // outside 0-31
    last_bit,        // outside 0-31
    empty_row,       // the bit fields leave a row no pixel
    long_side,       // a side the bitmap header cannot state
    palette_bytes,   // more than 2048
    larger,          // next_offset above the sprite's true size
    smaller,         // next_offset below it
    output_size,     // a bitmap stream of more than 4 GiB
    palette_entries, // an 8-bit palette of other than 16, 64 or 256 entries
};

struct broken_rule {
    rule which = rule::none;
    uint64 values[2] = {}; // the numbers its words name, in order
};

// What the rules find of a sprite that keeps them.
struct sprite_measure {
    uint32 bpp = 0;
    uint32 width = 0;  // visible pixels a row, at least 1
    uint32 height = 0; // rows
    uint32 planes = 0; // 1, or 2 with a mask
    uint32 palette_bytes = 0;
    uint64 plane_bytes = 0; // of the image
};

// The rule a picture of width x height pixels breaks for the bitmap
// stream a reader makes of it: a side past SPRITE_MAX_SIDE (long_side),
// or more than the data-size field holds at the widest pixels
// (output_size); none when it breaks neither. What the readers refuse, a
// writer must not make.
constexpr broken_rule bitmap_size_rule(uint64 width, uint64 height)
{
    if (width > uint64(SPRITE_MAX_SIDE) || height > uint64(SPRITE_MAX_SIDE))
        return {rule::long_side, {width, height}};
    // Rows of whole 4-pixel groups, as the 8-bit output pads them.
    const uint64 widest = (width + 3) / 4 * 4 * BITMAP_WIDEST_PIXEL_BYTES;
    uint64 output = 0;
    if (!size_mul(widest, height, &output) || output > BITMAP_MAX_DATA_BYTES)
        return {rule::output_size, {width, height}};
    return {};
}

// The rules from the bit fields on for a sprite of `bpp` bits a pixel (a
// depth hosts read, 24 among them), the mask plane sized as `mask` says;
// none when it keeps them all, `measure` (when given) then filled.
inline broken_rule sized_broken_rule(const spr_hdr& h, uint32 bpp, mask_kind mask,
                                     sprite_measure* measure = nullptr)
{
    // Every later step relies on both bit fields naming a bit of a word and
    // on a row holding at least one pixel.
    if (h.first_bit > SPRITE_MAX_BIT) return {rule::first_bit, {h.first_bit}};
    if (h.last_bit > SPRITE_MAX_BIT) return {rule::last_bit, {h.last_bit}};
    const int64 width = visible_width(h, bpp);
    if (width < 1) return {rule::empty_row, {h.first_bit, h.last_bit}};
    const uint64 height = uint64(h.height_lines) + 1;
    const broken_rule too_large = bitmap_size_rule(uint64(width), height);
    if (too_large.which == rule::long_side) return too_large;
    const uint32 palette = palette_bytes_of(h);
    if (palette > SPRITE_MAX_PALETTE_BYTES) return {rule::palette_bytes, {palette}};

    // The sprite must be exactly as large as it says. Each factor may be
    // 2^32, so every step is checked; sides of at most 2^24 keep these
    // sizes far inside 64 bits.
    uint64 plane = 0, mask_plane = 0, size = 0;
    bool fits = plane_bytes_of(h, &plane);
    switch (mask) {
    case mask_kind::none:
        break;
    case mask_kind::image_depth:
        mask_plane = plane;
        break;
    case mask_kind::one_bit:
    case mask_kind::alpha:
        fits = fits && size_product(&mask_plane, mask_row_words(mask, mask_row_pixels(h, bpp)), height,
                                    FILE_WORD_BYTES);
        break;
    }
    fits = fits && size_sum(&size, SPRITE_PALETTE_OFFSET, palette, plane, mask_plane);
    if (!fits) return {rule::long_side, {uint64(width), height}};
    if (h.next_offset > size) return {rule::larger, {h.next_offset, size}};
    if (h.next_offset < size) return {rule::smaller, {h.next_offset, size}};
    // Its widest output must fit the bitmap header's 32-bit data size.
    if (too_large.which != rule::none) return too_large;

    if (measure != nullptr) {
        measure->bpp = bpp;
        measure->width = uint32(width);
        measure->height = uint32(height);
        measure->planes = mask == mask_kind::none ? 1 : 2;
        measure->palette_bytes = palette;
        measure->plane_bytes = plane;
    }
    return {};
}

// The first rule of the header `h` breaks, from the first offset to the
// output's size, the mask plane sized as `mask` says; none when it keeps
// them all, `measure` (when given) then filled. The mode word is read as
// the add-on reads it: its top five bits 0 for an old screen mode, 1-7
// for a sprite type, anything else (the alpha flag among them) refused.
inline broken_rule header_broken_rule(const spr_hdr& h, mask_kind mask, sprite_measure* measure = nullptr)
{
    if (h.first_offset != SPRITE_FIRST_OFFSET) return {rule::first_offset, {}};
    const int32 depth = depth_of_mode(h.mode);
    if (depth < 0) {
        if (!is_old_mode(h.mode)) return {rule::sprite_type, {sprite_type_of(h.mode)}};
        return {h.mode <= MAX_OLD_MODE ? rule::text_mode : rule::unknown_mode, {h.mode}};
    }
    return sized_broken_rule(h, uint32(depth), mask, measure);
}

// The last rule, which the add-on checks once it has read the palette: an
// 8-bit sprite's palette holds 16, 64 or 256 entries.
constexpr broken_rule palette_broken_rule(uint32 bpp, uint32 palette_bytes)
{
    const uint32 entries = palette_bytes / PALETTE_ENTRY_BYTES;
    if (bpp == 8 && palette_bytes > 0 && entries != 16 && entries != 64 && entries != 256)
        return {rule::palette_entries, {entries}};
    return {};
}

// The first rule the sprite of `h` breaks, every rule in the add-on's
// order, with its mask read as `mask` says for the size; none when it
// breaks none of them, `measure` (when given) then filled.
inline broken_rule first_broken_rule(const spr_hdr& h, mask_kind mask, sprite_measure* measure = nullptr)
{
    sprite_measure m;
    if (const broken_rule broken = header_broken_rule(h, mask, &m); broken.which != rule::none) return broken;
    if (const broken_rule broken = palette_broken_rule(m.bpp, m.palette_bytes); broken.which != rule::none)
        return broken;
    if (measure != nullptr) *measure = m;
    return {};
}

#endif
