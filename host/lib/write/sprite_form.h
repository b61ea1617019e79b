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
#include "SpriteTypes.h"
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
    // A sprite type of RGB pixels (SpriteTypes.h) other than the depth's
    // own, such as 5:6:5 or 4:4:4:4, written in RISC OS 5's mode word; 0
    // for the depth's own.
    uint32 rgb_type = 0;
    // With `alpha`, the alpha in the pixels' top bits where their type has
    // room for it (32 bits, 4:4:4:4), flagged in RISC OS 5's mode word,
    // rather than in an 8-bit mask; kept in the mask where the dots per
    // inch are none that word states.
    bool alpha_in_pixels = false;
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

// The RGB sprite types of 16 and 32 bits a form may take, by their
// channels' bits from the top down ("565", "4444", "1555", "8888", or with
// `between` ":", "5:6:5"); null for a name none has. `rgb_type_names`
// lists them, "1555, 565, 4444 or 8888".
const sprite_type_facts* rgb_type_named(const std::string& name);
std::string rgb_type_name(const sprite_type_facts& type, const char* between = "");
std::string rgb_type_names();

// Whether RISC OS 5's mode word states these dots per inch (its eigen
// factors: 180, 90, 45 or 22 each), and the factors it gives them.
bool riscos5_states_dpi(uint32 x_dpi, uint32 y_dpi);
mode_eigen riscos5_eigen_of(double x_dpi, double y_dpi);

// "the 16 that 4 bits a pixel hold", for refusals.
std::string colours_held_by(uint32 depth);

// "34 x 17 pixels, 4 bits, mode 12, 16-colour palette, mask": for messages.
std::string describe_sprite(const sprite_image& sprite);

#endif
