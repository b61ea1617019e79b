// SPDX-License-Identifier: MIT
// What a sprite's header says of it, for hosts that show it: its mode,
// depth, mask and palette, read from the header words alone.
#ifndef HOST_SPRITE_INFO_H
#define HOST_SPRITE_INFO_H

#include <string>
#include <vector>

#include <SupportDefs.h>

#include "SpriteMask.h"
#include "SpritePalettes.h"
#include "pixel_shape.h"
#include "sprite_file.h"

struct sprite_info {
    uint32 mode = 0;         // the mode word as it stands
    bool new_format = false; // false: an old screen mode, `mode` itself
    uint32 type = 0;         // a new-format sprite's type
    int32 bpp = -1;          // bits per pixel; -1 where the mode gives none
    int64 width = 0;         // visible pixels across; 0 where unknown
    int64 height = 0;
    pixel_shape shape;
    mask_kind mask = mask_kind::none; // as the header states it
    // The palette in the file, its first colour of each entry; empty when
    // the sprite takes its mode's colours.
    std::vector<rgb_triple> palette;
};

// What a mode word says that the add-on does not read itself, in a few
// words ("mode 31", "RISC OS 5, 16-bit 5:6:5, RGB order, alpha"); empty
// for an old screen mode 0-28 or a RISC OS 3.5 word of types 1-7, and for
// a word hosts do not read.
std::string describe_mode_word(uint32 mode);

// The facts of `sprite`, one entry of list_sprites over `data`; false when
// its header does not fit in the sprite.
bool read_sprite_info(const unsigned char* data, size_t size, const sprite_entry& sprite, sprite_info* info);

#endif
