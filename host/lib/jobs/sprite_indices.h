// SPDX-License-Identifier: MIT
// The colour numbers of a sprite of up to 8 bits a pixel, and the colour
// each number shows, for hosts that hand out an indexed image. The add-on
// decodes every pixel, as everywhere: the sprite is handed to it again
// with a palette whose colour k has red k, and a sprite of one row of
// every number with the sprite's own palette and mode tells the colours.
#ifndef HOST_SPRITE_INDICES_H
#define HOST_SPRITE_INDICES_H

#include <string>
#include <vector>

#include "SpritePalettes.h"
#include "addon.h"
#include "diagnosis.h"

struct indexed_pixels {
    std::vector<uint8> indices;      // width x height colour numbers, row by row
    std::vector<rgb_triple> palette; // the colour of each number, 2^bpp of them
};

// The numbers and colours of the sprite of `one`, a file of that sprite
// alone (as one_sprite_file makes one) whose RGBA decoding has succeeded;
// nothing for a sprite of more than 8 bits a pixel. What it takes, with
// `one`, counts against `budget`; failures name `name`.
result indexed_pixels_of(const AddOn& translator, const std::vector<unsigned char>& one,
                         const std::string& name, uint64 budget, indexed_pixels* out);

#endif
