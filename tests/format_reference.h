// SPDX-License-Identifier: MIT
// What the sprites of a real file must look like, read out plainly from
// the format's rules for the tests to hold the hosts against: new-format
// sprites (types 1-6) with a one-bit mask, an 8-bit alpha mask or none,
// and old screen modes with masks at the image's depth; palettes as the
// file gives them, the default ones of 1, 2 and 4 bits where it gives none
// (not the 8-bit ones a short palette expands to); each as the add-on
// translates it and as RISC OS shows it.
#ifndef TESTS_FORMAT_REFERENCE_H
#define TESTS_FORMAT_REFERENCE_H

#include <string>
#include <vector>

#include "sprite_builder.h"

struct reference_sprite {
    std::string name;
    uint32_t width = 0, height = 0;
    bytes rgba; // width x height pixels of R, G, B, A; alpha 0 where masked out
    // The same as RISC OS shows them, as hosts that make RGBA do: a 16-bit
    // channel over the full 0-255, the 4-colour default palette's greys.
    bytes shown_rgba;
    bool known = false; // false for what the reference does not read (old modes, ...)
};

// Every sprite of `file`, in order.
std::vector<reference_sprite> reference_sprites(const bytes& file);

// Whether a file of the shared collection says by its name that it holds
// new-format masks: "mask1bpp" or "alphamask".
bool names_new_format_mask(const std::string& file);

#endif
