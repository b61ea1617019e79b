// SPDX-License-Identifier: MIT
// What a sprite's header says of it, for hosts that show it: its mode,
// depth, mask and palette, read from the header words alone.
#ifndef HOST_SPRITE_INFO_H
#define HOST_SPRITE_INFO_H

#include <vector>

#include <SupportDefs.h>

#include "pixel_shape.h"
#include "sprite_file.h"

enum class mask_kind {
    none,       // the mask offset is the image's
    same_depth, // an old screen mode's mask, at the image's depth
    one_bit,    // a new-format sprite's mask, one bit a pixel
    alpha,      // a new-format mode word with its alpha bit: 8 bits a pixel
};

struct palette_colour {
    uint8 red, green, blue;
};

struct sprite_info {
    uint32 mode = 0;         // the mode word as it stands
    bool new_format = false; // false: an old screen mode, `mode` itself
    uint32 type = 0;         // a new-format sprite's type
    int32 bpp = -1;          // bits per pixel; -1 where the mode gives none
    int64 width = 0;         // visible pixels across; 0 where unknown
    int64 height = 0;
    pixel_shape shape;
    mask_kind mask = mask_kind::none;
    // The palette in the file, its first colour of each entry; empty when
    // the sprite takes its mode's colours.
    std::vector<palette_colour> palette;
};

// The facts of `sprite`, one entry of list_sprites over `data`; false when
// its header does not fit in the sprite.
bool read_sprite_info(const unsigned char* data, size_t size, const sprite_entry& sprite, sprite_info* info);

#endif
