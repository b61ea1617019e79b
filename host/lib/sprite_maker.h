// SPDX-License-Identifier: MIT
// A picture as a sprite in a chosen form: its depth, old screen mode or new
// format at its dots per inch, palette and mask. The smallest form that
// holds the picture exactly unless told otherwise.
#ifndef HOST_SPRITE_MAKER_H
#define HOST_SPRITE_MAKER_H

#include <string>
#include <vector>

#include "SpritePalettes.h"
#include "bitmap_rgba.h"
#include "diagnosis.h"
#include "sprite_writer.h"

// A picture to make a sprite of.
struct picture {
    rgba_bitmap image;
    // Pixels across and down in the same unit: dots per inch when
    // `per_inch`, else only their proportion; 0 when not stated, for
    // square pixels.
    double x_density = 0;
    double y_density = 0;
    bool per_inch = false;
    // An indexed image's own colours in its order, red in the low byte;
    // empty for others.
    std::vector<uint32> palette;
};

enum class palette_choice {
    own,      // the picture's colours, written in the sprite
    standard, // the default palette of the depth, not written
    given,    // colours from elsewhere, written in the sprite
};

struct sprite_form {
    uint32 depth = 0;            // 1, 2, 4, 8, 16, 32; 0 for the smallest exact
    int32 mode = -1;             // an old screen mode 0-28; -1 for the new format
    uint32 x_dpi = 0, y_dpi = 0; // the new format's; 0 for the picture's
    palette_choice palette = palette_choice::own;
    std::vector<rgb_triple> given; // with palette_choice::given
    bool dither = false;           // Floyd-Steinberg to a standard or given palette
    bool alpha = false;            // an alpha mask instead of a one-bit one
};

// A pixel with less alpha than this does not show, without an alpha mask.
constexpr uint8 mask_threshold = 128;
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

// The sprite's width and height for the picture in `form`: its rows
// dropped or repeated to keep its shape at the sprite's pixel proportions,
// repeated no more than eight times.
void made_size(const picture& in, const sprite_form& form, uint32* width, uint32* height);

// The picture as sprite `name` (already as sprite_name_of gives it) in
// `form`. The picture keeps its shape, as made_size says. Refused, naming `in_name`: more colours than the
// depth holds with its own palette (unsupported, saying in `terms` what would hold them), or a size beyond
// the format's fields (too_large).
result make_sprite(const picture& in, const sprite_form& form, const std::string& name,
                   const std::string& in_name, sprite_image* out,
                   const form_terms& terms = command_line_terms);

// "34 x 17 pixels, 4 bits, mode 12, 16-colour palette, mask": for messages.
std::string describe_sprite(const sprite_image& sprite);

#endif
