// SPDX-License-Identifier: MIT
// The colours RISC OS itself shows a sprite without a palette in, and the
// widening of a channel of few bits to eight: what hosts that make RGBA
// show. The add-on keeps its own palettes (SpritePalettes.h).
#ifndef MIRVANE_SHOWN_PALETTES_H
#define MIRVANE_SHOWN_PALETTES_H

#include <SupportDefs.h>

#include "SpritePalettes.h"

inline constexpr rgb_triple shown_pal_1bpp[2] = {{255, 255, 255}, {0, 0, 0}};
inline constexpr rgb_triple shown_pal_2bpp[4] = {
    {255, 255, 255}, {187, 187, 187}, {119, 119, 119}, {0, 0, 0}};
inline constexpr rgb_triple shown_pal_4bpp[16] = {
    {255, 255, 255}, {221, 221, 221}, {187, 187, 187}, {153, 153, 153}, {119, 119, 119}, {85, 85, 85},
    {51, 51, 51},    {0, 0, 0},       {0, 68, 153},    {238, 238, 0},   {0, 204, 0},     {221, 0, 0},
    {238, 238, 187}, {85, 136, 0},    {255, 187, 0},   {0, 187, 255},
};

// `value`, `bits` wide (1 to 8), over the full 0-255: its bits repeated
// from the top down, so that 0 stays 0 and all ones become 255 (a 5-bit
// 31 is 255, 16 is 132).
constexpr uint8 widened_level(uint32 value, uint32 bits)
{
    value &= (1u << bits) - 1;
    uint32 out = 0;
    for (int32 shift = int32(8 - bits); shift > -int32(bits); shift -= int32(bits))
        out |= shift >= 0 ? value << shift : value >> -shift;
    return uint8(out & 0xFF);
}

// The 256 colours of an 8-bit sprite without a palette: the index holds
// red's top two bits in bits 4 and 2, green's in 6 and 5, blue's in 7
// and 3, and bits 0-1 are the low two bits (the tint) of all three; each
// 4-bit level n shows as n x 17.
inline void build_shown_8bpp(rgb_triple* pal)
{
    for (uint32 i = 0; i < 256; ++i) {
        const uint32 tint = i & 3;
        const uint32 red = ((i >> 4) & 1) << 3 | ((i >> 2) & 1) << 2 | tint;
        const uint32 green = ((i >> 6) & 1) << 3 | ((i >> 5) & 1) << 2 | tint;
        const uint32 blue = ((i >> 7) & 1) << 3 | ((i >> 3) & 1) << 2 | tint;
        pal[i] = {uint8(red * 17), uint8(green * 17), uint8(blue * 17)};
    }
}

// The palette shown for a sprite of `bpp` bits (1, 2, 4 or 8) without
// one, into `pal`; its number of entries.
inline uint32 shown_default_palette(uint32 bpp, rgb_triple* pal)
{
    const rgb_triple* from = nullptr;
    uint32 entries = 0;
    switch (bpp) {
    case 1:
        from = shown_pal_1bpp;
        entries = 2;
        break;
    case 2:
        from = shown_pal_2bpp;
        entries = 4;
        break;
    case 4:
        from = shown_pal_4bpp;
        entries = 16;
        break;
    case 8:
        build_shown_8bpp(pal);
        return 256;
    default:
        return 0;
    }
    for (uint32 i = 0; i < entries; ++i) pal[i] = from[i];
    return entries;
}

#endif
