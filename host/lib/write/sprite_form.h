// SPDX-License-Identifier: MIT
// The form a sprite is made in: its depth, old screen mode or new format
// at its dots per inch, palette and mask. What a form may be is said
// here once, in the words each host has for its options; and the words
// that describe a sprite once made.
#ifndef HOST_SPRITE_FORM_H
#define HOST_SPRITE_FORM_H

#include <string>
#include <vector>

#include "SpritePalettes.h"
#include "sprite_writer.h"

enum class palette_choice {
    own,      // the picture's colours, written in the sprite
    standard, // the default palette of the depth, not written
    given,    // colours from elsewhere, written in the sprite
};

// What becomes of a picture whose pixels are not of the sprite's shape.
enum class pixel_fit {
    // Rows dropped or repeated so that the picture keeps its shape at the
    // sprite's pixel proportions (square pixels unless it states others).
    keep_shape,
    // Each of its pixels one of the sprite's: the screen mode or dots per
    // inch only say what shape they are, as for a picture drawn in them.
    as_is,
};

struct sprite_form {
    uint32 depth = 0;            // 1, 2, 4, 8, 16, 32; 0 for the smallest exact
    int32 mode = -1;             // an old screen mode 0-28; -1 for the new format
    uint32 x_dpi = 0, y_dpi = 0; // the new format's; 0 for the picture's
    palette_choice palette = palette_choice::own;
    std::vector<rgb_triple> given; // with palette_choice::given
    bool dither = false;           // Floyd-Steinberg to a standard or given palette
    bool alpha = false;            // an alpha mask instead of a one-bit one
    pixel_fit pixels = pixel_fit::keep_shape;
};

constexpr uint32 default_sprite_dpi = 90;

// How a host names a form's options where a refusal points to them: the
// command line's flags, the web's fields. The rules are made here once;
// each host has its own words for what the caller gives.
struct form_terms {
    std::string mode_or_dpi;     // "--mode or --dpi"
    std::string alpha;           // "--alpha"
    std::string greater_depth;   // "a greater --depth"
    std::string default_palette; // "--palette default"
    std::string dithered;        // "--palette default --dither"
};

extern const form_terms command_line_terms;

// Why the form cannot be, whatever the picture, in `terms`; empty when it
// can.
std::string form_problem(const sprite_form& form, const form_terms& terms = command_line_terms);

// The fewest bits a pixel of this form takes, for refusing a picture too
// large before it is decoded.
uint32 least_depth_of(const sprite_form& form);

// "the 16 that 4 bits a pixel hold", for refusals.
std::string colours_held_by(uint32 depth);

// "34 x 17 pixels, 4 bits, mode 12, 16-colour palette, mask": for messages.
std::string describe_sprite(const sprite_image& sprite);

#endif
