// SPDX-License-Identifier: MIT
// What a sprite's pixels are, by sprite type, and how hosts read a mode
// word of any kind into them: a numbered screen mode (0-53), a RISC OS
// 3.5 word (types 1-10) or a RISC OS 5 word (types 1-127, with mode
// flags and eigen factors). The add-on reads only its own subset (see
// ModeWord.h's depth_of_mode); hosts hand it the others re-laid.
#ifndef MIRVANE_SPRITE_TYPES_H
#define MIRVANE_SPRITE_TYPES_H

#include <SupportDefs.h>

#include "ModeWord.h"
#include "SpriteRules.h"

enum class pixel_family {
    palette, // 1, 2, 4 or 8 bits, an index into the palette
    rgb,     // colour channels packed from the lowest bits up
    cmyk,    // 32 bits, read as RGB ones are (RISC OS shows none)
    jpeg,    // JPEG data, no pixel words
    ycbcr,   // chroma shared between pixels
};

// Sprite types as RISC OS writes them. For the RGB family, the channels
// lie from the lowest bits up in the order red, green, blue (TBGR), with
// `top_bits` above them: transfer, not shown, or with the alpha flag
// alpha from 0 transparent to all ones opaque.
struct sprite_type_facts {
    uint32 type;
    uint32 bpp; // 0: no pixel words
    pixel_family family;
    uint8 channel_bits[3]; // from the lowest bits up
    uint8 top_bits;
};

enum : uint32 {
    SPRITE_TYPE_JPEG = 9,
    SPRITE_TYPE_CMYK = 7,
    SPRITE_TYPE_YCBCR_422 = 17,
    SPRITE_TYPE_YCBCR_420 = 18
};

inline constexpr sprite_type_facts sprite_types[] = {
    {1, 1, pixel_family::palette, {0, 0, 0}, 0}, {2, 2, pixel_family::palette, {0, 0, 0}, 0},
    {3, 4, pixel_family::palette, {0, 0, 0}, 0}, {4, 8, pixel_family::palette, {0, 0, 0}, 0},
    {5, 16, pixel_family::rgb, {5, 5, 5}, 1},    {6, 32, pixel_family::rgb, {8, 8, 8}, 8},
    {7, 32, pixel_family::cmyk, {8, 8, 8}, 8},   {8, 24, pixel_family::rgb, {8, 8, 8}, 0},
    {9, 0, pixel_family::jpeg, {0, 0, 0}, 0},    {10, 16, pixel_family::rgb, {5, 6, 5}, 0},
    {16, 16, pixel_family::rgb, {4, 4, 4}, 4},   {17, 0, pixel_family::ycbcr, {0, 0, 0}, 0},
    {18, 0, pixel_family::ycbcr, {0, 0, 0}, 0},
};

// The facts of `type`; null for a type RISC OS does not define.
constexpr const sprite_type_facts* sprite_type_facts_of(uint32 type)
{
    for (const sprite_type_facts& t : sprite_types)
        if (t.type == type) return &t;
    return nullptr;
}

// The sprite types a RISC OS 3.5 word may hold (its four type bits).
enum : uint32 { MAX_RISCOS35_TYPE = 10 };

// A mode word as hosts read it.
struct word_reading {
    sprite_type_facts pixels = {};
    bool numbered = false;  // a numbered screen mode: the mask at the image's depth
    bool riscos5 = false;   // a RISC OS 5 word
    bool rgb_order = false; // red in the highest colour bits
    bool alpha = false;     // the top bits are alpha
    bool wide_mask = false; // the mask is 8-bit alpha
    uint32 x_dpi = 0, y_dpi = 0;
};

// The pixel facts of a numbered screen mode's depth.
constexpr sprite_type_facts palette_facts_of(uint32 bpp)
{
    for (const sprite_type_facts& t : sprite_types)
        if (t.family == pixel_family::palette && t.bpp == bpp) return t;
    return {};
}

constexpr uint32 dpi_of_eigen_factor(uint32 eigen)
{
    return uint32(EIGEN_UNITS_PER_INCH) >> eigen;
}

// Reads `mode` as hosts do into `out`; the rule it breaks when hosts do
// not read it (a mode past 53 or without pixels, a type RISC OS does not
// define, JPEG or YCbCr data), none when they do.
constexpr broken_rule read_mode_word(uint32 mode, word_reading* out)
{
    word_reading r;
    if (is_old_mode(mode)) {
        int32 bpp = -1;
        mode_eigen eigen = {};
        if (mode <= MAX_OLD_MODE) {
            bpp = bpp_of_mode[mode];
            eigen = old_mode_eigen[mode];
        } else if (is_later_mode(mode)) {
            bpp = later_mode(mode).bpp;
            eigen = later_mode(mode).eigen;
        } else {
            return {rule::unknown_mode, {mode}};
        }
        if (bpp < 0) return {rule::text_mode, {mode}};
        r.pixels = palette_facts_of(uint32(bpp));
        r.numbered = true;
        r.x_dpi = dpi_of_eigen_factor(eigen.x);
        r.y_dpi = dpi_of_eigen_factor(eigen.y);
        *out = r;
        return {};
    }
    uint32 type = sprite_type_of(mode);
    if (is_riscos5_word(mode)) {
        type = riscos5_type(mode);
        r.riscos5 = true;
        const mode_eigen eigen = riscos5_eigen(mode);
        r.x_dpi = dpi_of_eigen_factor(eigen.x);
        r.y_dpi = dpi_of_eigen_factor(eigen.y);
    } else {
        r.x_dpi = mode_x_dpi(mode);
        r.y_dpi = mode_y_dpi(mode);
        if (type > MAX_RISCOS35_TYPE) return {rule::sprite_type, {type}};
    }
    const sprite_type_facts* facts = sprite_type_facts_of(type);
    if (facts == nullptr) return {rule::sprite_type, {type}};
    if (facts->family == pixel_family::jpeg) return {rule::jpeg_type, {type}};
    if (facts->family == pixel_family::ycbcr) return {rule::ycbcr_type, {type}};
    r.pixels = *facts;
    r.wide_mask = has_alpha_flag(mode);
    if (r.riscos5 && facts->family == pixel_family::rgb) {
        // Only RGB data has an order and alpha; a word that calls these
        // pixels anything else is not guessed at.
        const uint32 family = mode_family(mode);
        if (family == MODE_FAMILY_YCBCR) return {rule::ycbcr_type, {type}};
        if (family != MODE_FAMILY_RGB) return {rule::sprite_type, {type}};
        r.rgb_order = (mode & MODE_FLAG_RGB_ORDER) != 0;
        r.alpha = (mode & MODE_FLAG_ALPHA) != 0 && facts->top_bits > 0;
    }
    *out = r;
    return {};
}

// The mask of the sprite of `h` as hosts read it: a numbered mode's at the
// image's depth, any other word's one bit a pixel or, with bit 31, alpha;
// a word hosts do not read keeps the add-on's reading (mask_kind_of).
constexpr mask_kind read_mask_kind(const spr_hdr& h)
{
    word_reading w;
    if (h.mask_offset == h.image_offset) return mask_kind::none;
    if (read_mode_word(h.mode, &w).which != rule::none) return mask_kind_of(h);
    if (w.numbered) return mask_kind::image_depth;
    return w.wide_mask ? mask_kind::alpha : mask_kind::one_bit;
}

#endif
