// SPDX-License-Identifier: MIT
// A sprite's mode word, both ways: what a word says (an old screen mode,
// or a new-format sprite type with its dots per inch and the alpha-mask
// flag) and the word that says it. Every reader and writer of sprites
// takes the word's fields from here.
#ifndef MIRVANE_MODE_WORD_H
#define MIRVANE_MODE_WORD_H

#include <SupportDefs.h>

// A field of a mode word: `width` bits (under 32) from bit `shift` up.
struct mode_field {
    uint32 shift, width;
};

constexpr uint32 field_mask(mode_field f)
{
    return (1u << f.width) - 1;
}

constexpr uint32 field_of(uint32 word, mode_field f)
{
    return (word >> f.shift) & field_mask(f);
}

// `value` in the field's place, the bits beyond its width dropped.
constexpr uint32 field_word(mode_field f, uint32 value)
{
    return (value & field_mask(f)) << f.shift;
}

// An old screen mode is the whole word.
enum : uint32 { MAX_OLD_MODE = 28 };

// A new-format word (RISC OS 3.5): bit 0 set, the dots per inch across
// and down, the sprite type, and, set, bit 31 says the mask is 8-bit
// alpha. Types 1-7 have a depth.
inline constexpr mode_field MODE_X_DPI = {1, 13}, MODE_Y_DPI = {14, 13}, MODE_SPRITE_TYPE = {27, 4};
enum : uint32 { MODE_NEW_FORMAT_BIT = 1, MODE_ALPHA_FLAG = 0x80000000u, MAX_SPRITE_TYPE = 7 };

// The most dots per inch a new-format word states.
inline constexpr uint32 max_sprite_dpi = field_mask(MODE_X_DPI);

// Old screen modes 0-28 to bits per pixel; -1 where a mode has no depth.
inline constexpr int32 bpp_of_mode[MAX_OLD_MODE + 1] = {1, 2, 4, -1, 1, 2, 2, -1, 2, 4, 8, 2, 4, 8, 4,
                                                        8, 4, 4, 1,  2, 4, 8, -1, 1, 8, 1, 2, 4, 8};
// Sprite types 1-7 of a new-format mode word to bits per pixel.
inline constexpr int32 bpp_of_new_mode[MAX_SPRITE_TYPE] = {1, 2, 4, 8, 16, 32, 32};

// A screen's pixel takes 1 << eigen of its 180-an-inch units across and
// down: 0 is 180 dots per inch, 1 is 90, 2 is 45, 3 is 22.5.
struct mode_eigen {
    uint8 x, y;
};
inline constexpr double EIGEN_UNITS_PER_INCH = 180;

// The eigen factors of old screen modes 0-28: 640-column modes of 256 or
// 250 rows (and the 1056-column ones) have pixels twice as tall as wide,
// the 160-column ones twice as wide; 320-column modes and the 512- and
// 480-row ones have square pixels.
inline constexpr mode_eigen old_mode_eigen[MAX_OLD_MODE + 1] = {
    {1, 2}, {2, 2}, {3, 2}, {1, 2}, {2, 2}, {3, 2}, {2, 2}, {2, 2}, {1, 2}, {2, 2},
    {3, 2}, {1, 2}, {1, 2}, {2, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 1}, {1, 1},
    {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 2}, {1, 1}, {1, 1}, {1, 1}, {1, 1},
};

// Numbered screen modes past the add-on's 28, which RISC OS 3.5 and later
// save sprites in: their depth and eigen factors. Their masks are at the
// image's depth, as the older modes' are. Hosts read them; the add-on's
// table above stays as it is.
enum : uint32 { FIRST_LATER_MODE = 29, MAX_NUMBERED_MODE = 53 };
struct numbered_mode {
    uint8 bpp;
    mode_eigen eigen;
};
inline constexpr numbered_mode later_modes[MAX_NUMBERED_MODE - FIRST_LATER_MODE + 1] = {
    {1, {1, 1}}, {2, {1, 1}}, {4, {1, 1}}, {8, {1, 1}}, // 29-32: 800 x 600
    {1, {1, 2}}, {2, {1, 2}}, {4, {1, 2}}, {8, {1, 2}}, // 33-36: 768 x 288
    {1, {1, 2}}, {2, {1, 2}}, {4, {1, 2}}, {8, {1, 2}}, // 37-40: 896 x 352
    {1, {1, 2}}, {2, {1, 2}}, {4, {1, 2}},              // 41-43: 640 x 352
    {1, {1, 2}}, {2, {1, 2}}, {4, {1, 2}},              // 44-46: 640 x 200
    {8, {2, 2}},                                        // 47: 360 x 480
    {4, {2, 1}}, {8, {2, 1}},                           // 48, 49: 320 x 480
    {1, {2, 2}}, {2, {2, 2}}, {4, {2, 2}}, {8, {2, 2}}, // 50-53: 320 x 240
};

constexpr bool is_later_mode(uint32 mode)
{
    return mode >= FIRST_LATER_MODE && mode <= MAX_NUMBERED_MODE;
}

constexpr numbered_mode later_mode(uint32 mode)
{
    return later_modes[mode - FIRST_LATER_MODE];
}

// RISC OS 5's sprite mode word: the fixed pattern in bits 0-3, 16-19 and
// 27-30 (type 15 in the new-format type's place), the eigen factors in
// bits 4-7, bits 8-15 of the mode flags, the sprite type in bits 20-26,
// and bit 31 saying the mask is 8-bit alpha (a wide mask).
enum : uint32 {
    RISCOS5_WORD_PATTERN = 0x78000001u,
    RISCOS5_WORD_FIXED = 0x780F000Fu,
    RISCOS5_WIDE_MASK = 0x80000000u,
};
inline constexpr mode_field RISCOS5_X_EIGEN = {4, 2}, RISCOS5_Y_EIGEN = {6, 2}, RISCOS5_FLAGS = {8, 8},
                            RISCOS5_TYPE = {20, 7};
// The mode flags' fields, as bits of the word: the data format family in
// bits 12-13; for the RGB family, bit 14 set puts red in the highest
// colour bits and bit 15 set makes the top bits alpha (0 transparent, all
// ones opaque) instead of transfer.
inline constexpr mode_field MODE_FLAG_FAMILY = {12, 2};
enum : uint32 {
    MODE_FLAG_RGB_ORDER = 1u << 14,
    MODE_FLAG_ALPHA = 1u << 15,
    MODE_FAMILY_RGB = 0,
    MODE_FAMILY_MISC = 1, // CMYK, in the bytes &KYMC
    MODE_FAMILY_YCBCR = 2,
};

// ---------------------------------------------------------------------------
// What a word says

// The word's top five bits: 0 for an old screen mode, else the sprite
// type with the alpha flag above it.
constexpr uint32 mode_top_bits(uint32 mode)
{
    return mode >> MODE_SPRITE_TYPE.shift;
}

constexpr bool is_old_mode(uint32 mode)
{
    return mode_top_bits(mode) == 0;
}

// The sprite type of a mode word as a new-format word holds it, the alpha
// flag aside; 0 for an old screen mode.
constexpr uint32 sprite_type_of(uint32 mode)
{
    return field_of(mode, MODE_SPRITE_TYPE);
}

constexpr bool has_alpha_flag(uint32 mode)
{
    return (mode & MODE_ALPHA_FLAG) != 0;
}

constexpr bool type_has_depth(uint32 type)
{
    return type >= 1 && type <= MAX_SPRITE_TYPE;
}

// A new-format mode word with a type that has a depth, read with the
// alpha flag clear.
constexpr bool is_new_format(uint32 mode)
{
    return type_has_depth(sprite_type_of(mode));
}

// Bits per pixel of a mode word as the add-on reads it: an old screen
// mode, or a new-format word whose top five bits hold the sprite type (so
// none with the alpha flag); -1 for none.
constexpr int32 depth_of_mode(uint32 mode)
{
    const uint32 type = mode_top_bits(mode);
    if (type == 0) return mode <= MAX_OLD_MODE ? bpp_of_mode[mode] : -1;
    if (type_has_depth(type)) return bpp_of_new_mode[type - 1];
    return -1;
}

// The dots per inch a new-format word states across and down.
constexpr uint32 mode_x_dpi(uint32 mode)
{
    return field_of(mode, MODE_X_DPI);
}

constexpr uint32 mode_y_dpi(uint32 mode)
{
    return field_of(mode, MODE_Y_DPI);
}

// The eigen factors of a numbered screen mode (0-53); a mode past the
// tables' has square pixels at 90 dots per inch.
constexpr mode_eigen eigen_of_old_mode(uint32 mode)
{
    if (mode <= MAX_OLD_MODE) return old_mode_eigen[mode];
    return is_later_mode(mode) ? later_mode(mode).eigen : mode_eigen{1, 1};
}

constexpr double dpi_of_eigen(uint32 eigen)
{
    return EIGEN_UNITS_PER_INCH / double(1u << eigen);
}

constexpr bool is_riscos5_word(uint32 mode)
{
    return (mode & RISCOS5_WORD_FIXED) == RISCOS5_WORD_PATTERN;
}

// The sprite type a RISC OS 5 word holds.
constexpr uint32 riscos5_type(uint32 mode)
{
    return field_of(mode, RISCOS5_TYPE);
}

constexpr mode_eigen riscos5_eigen(uint32 mode)
{
    return {uint8(field_of(mode, RISCOS5_X_EIGEN)), uint8(field_of(mode, RISCOS5_Y_EIGEN))};
}

constexpr bool has_wide_mask(uint32 mode)
{
    return (mode & RISCOS5_WIDE_MASK) != 0;
}

constexpr uint32 mode_family(uint32 mode)
{
    return field_of(mode, MODE_FLAG_FAMILY);
}

// ---------------------------------------------------------------------------
// The word that says it

// The first sprite type of `bpp` bits a pixel; 32 bits for a depth
// without one.
constexpr uint32 type_of_depth(uint32 bpp)
{
    for (uint32 type = 1; type < MAX_SPRITE_TYPE; ++type)
        if (uint32(bpp_of_new_mode[type - 1]) == bpp) return type;
    return MAX_SPRITE_TYPE - 1;
}

// A word with `type` in the type's bits and nothing else: for words of
// any type, those refused among them.
constexpr uint32 mode_of_type(uint32 type)
{
    return field_word(MODE_SPRITE_TYPE, type);
}

// The new-format word of sprite type `type` at these dots per inch; with
// `alpha`, bit 31 says its mask is one of alpha.
constexpr uint32 new_format_word(uint32 type, uint32 x_dpi, uint32 y_dpi, bool alpha)
{
    return (alpha ? uint32(MODE_ALPHA_FLAG) : 0u) | mode_of_type(type) | field_word(MODE_Y_DPI, y_dpi) |
           field_word(MODE_X_DPI, x_dpi) | MODE_NEW_FORMAT_BIT;
}

// The same for a sprite of `bpp` bits.
constexpr uint32 new_format_mode(uint32 bpp, uint32 x_dpi, uint32 y_dpi, bool alpha)
{
    return new_format_word(type_of_depth(bpp), x_dpi, y_dpi, alpha);
}

// A RISC OS 5 word of sprite type `type`, mode flags `flags` (as bits
// of the word: MODE_FLAG_*), these eigen factors, and, with `wide_mask`,
// an 8-bit alpha mask.
constexpr uint32 riscos5_word(uint32 type, uint32 flags, mode_eigen eigen, bool wide_mask)
{
    return (wide_mask ? uint32(RISCOS5_WIDE_MASK) : 0u) | field_word(RISCOS5_TYPE, type) |
           (flags & (field_mask(RISCOS5_FLAGS) << RISCOS5_FLAGS.shift)) |
           field_word(RISCOS5_Y_EIGEN, eigen.y) | field_word(RISCOS5_X_EIGEN, eigen.x) | RISCOS5_WORD_PATTERN;
}

#endif
