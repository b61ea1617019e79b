// SPDX-License-Identifier: MIT
// Colour spaces, colours and the system palette.
#ifndef KIT_GRAPHICS_DEFS_H
#define KIT_GRAPHICS_DEFS_H

#include "SupportDefs.h"

// Any 32-bit value may stand in a setting, so the type holds them all.
enum color_space : int32 {
    B_NO_COLOR_SPACE = 0x0000,
    B_RGB32 = 0x0008,
    B_RGBA32 = 0x2008,
    B_RGB16 = 0x0005,
    B_RGB15 = 0x0010,
    B_RGBA15 = 0x2010,
    B_CMAP8 = 0x0004,
    B_GRAY8 = 0x0002,
    B_GRAY1 = 0x0001,
};

struct rgb_color {
    uint8 red;
    uint8 green;
    uint8 blue;
    uint8 alpha;
};

inline bool operator==(const rgb_color& a, const rgb_color& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// Pixel values that mean "transparent" in the colour spaces that have one.
const uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xFF;
const uint16 B_TRANSPARENT_MAGIC_RGBA15 = 0x39CE;
const uint32 B_TRANSPARENT_MAGIC_RGBA32 = 0x77747700;
const rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};

enum { B_COLOR_MAP_SIZE = 256, B_INDEX_MAP_SIZE = 32768 };

struct color_map {
    int32 id;
    rgb_color color_list[B_COLOR_MAP_SIZE];
    uint8 inversion_map[B_COLOR_MAP_SIZE];
    // For each 15-bit colour (red in bits 10-14, green 5-9, blue 0-4) the
    // index of the nearest opaque entry of color_list.
    uint8 index_map[B_INDEX_MAP_SIZE];
};

// The system palette: entries 0-215 are a 6x6x6 colour cube (components 0,
// 51, 102, 153, 204, 255; red varies slowest), 216-254 a ramp of 39 greys
// strictly between black and white, and 255 the transparent colour. Built
// once, on first use; never changes.
const color_map* system_colors();

#endif
