// SPDX-License-Identifier: MIT
// The palettes a sprite without one of its own is shown in, and the
// widening of a 16-colour palette to 256: what the add-on reads sprites
// with, and what hosts that write sprites match colours to.
#ifndef MIRVANE_SPRITE_PALETTES_H
#define MIRVANE_SPRITE_PALETTES_H

#include <SupportDefs.h>

struct rgb_triple {
    uint8 red;
    uint8 green;
    uint8 blue;
};

// A palette entry's colour word (the first of its two): red in bits 8-15,
// green in 16-23, blue in 24-31.
constexpr rgb_triple palette_colour_of(uint32 word)
{
    return {uint8((word >> 8) & 255), uint8((word >> 16) & 255), uint8(word >> 24)};
}

constexpr uint32 palette_word_of(rgb_triple colour)
{
    return uint32(colour.red) << 8 | uint32(colour.green) << 16 | uint32(colour.blue) << 24;
}

inline constexpr rgb_triple def_pal_1bpp[2] = {{255, 255, 255}, {0, 0, 0}};
inline constexpr rgb_triple def_pal_2bpp[4] = {{255, 255, 255}, {187, 187, 187}, {85, 85, 85}, {0, 0, 0}};
inline constexpr rgb_triple def_pal_4bpp[16] = {
    {255, 255, 255}, {221, 221, 221}, {187, 187, 187}, {153, 153, 153}, {119, 119, 119}, {85, 85, 85},
    {51, 51, 51},    {0, 0, 0},       {0, 68, 153},    {238, 238, 0},   {0, 204, 0},     {221, 0, 0},
    {238, 238, 187}, {85, 136, 0},    {255, 187, 0},   {0, 187, 255},
};

// Entries 16-255 from the first 16, as an 8-bit sprite's 16-entry palette
// is widened.
inline void expand_16_to_256(rgb_triple* pal)
{
    for (uint32 a = 16; a < 256; a += 16) {
        for (uint32 b = 0; b < 16; ++b) {
            const rgb_triple s = pal[b];
            pal[a + b] = {uint8((s.red & 0x7F) | ((a & 0x10) << 3)),
                          uint8((s.green & 0x3F) | ((a & 0x60) << 1)), uint8((s.blue & 0x7F) | (a & 0x80))};
        }
    }
}

// The 256 colours of an 8-bit sprite without a palette.
inline void build_default_8bpp(rgb_triple* pal)
{
    for (uint32 i = 0; i < 16; ++i)
        pal[i] = {uint8((i & 7) * 16), uint8((i & 3) * 16), uint8((i & 3) * 16 + (i & 8) * 8)};
    expand_16_to_256(pal);
}

#endif
