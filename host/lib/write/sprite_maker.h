// SPDX-License-Identifier: MIT
// A picture as a sprite in a chosen form: its depth, old screen mode or new
// format at its dots per inch, palette and mask. The smallest form that
// holds the picture exactly unless told otherwise.
#ifndef HOST_SPRITE_MAKER_H
#define HOST_SPRITE_MAKER_H

#include <functional>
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

// A picture read a row at a time from the top, so that a large one is
// never held whole: what a sprite is made from.
struct picture_rows {
    // The picture but for its pixels: `about.image` has its width and
    // height and holds no pixels.
    picture about;
    // What reading the rows holds at most, for a budget.
    uint64 held = 0;
    // Back before the first row; a failure says why.
    std::function<result()> rewind;
    // The next row: width pixels of 8-bit RGBA, kept until the next call.
    std::function<result(const uint8** row)> next;
};

// The rows of a picture held whole, which must outlive them.
picture_rows rows_of(const picture& in);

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

// What making a sprite may take: `most` bytes in all (none with 0), with
// the `held` bytes the caller keeps for it (the picture's file) and
// `copies` of the sprite's bytes kept at once.
struct making_budget {
    uint64 most = 0;
    uint64 held = 0;
    uint32 copies = 1;
};

// The picture of `in` as sprite `name` in `form`, as make_sprite makes
// it, written straight into `out` from its next_offset word at byte `at`
// on (room before it for a file's header), `description` saying its form
// as describe_sprite does. The rows are read twice: once to find the
// colours and the mask, once to write them. Refused as too large before a
// row is read when even the form's least size is beyond the format or
// `budget`, as soon as the colours met take it beyond, and before
// anything is allocated for the sprite's bytes; refusals of the form say
// its options in `terms`.
result make_sprite_bytes(picture_rows& in, const sprite_form& form, const std::string& name,
                         const std::string& in_name, const making_budget& budget, size_t at,
                         std::vector<unsigned char>* out, std::string* description,
                         const form_terms& terms = command_line_terms);

// The same sprite handed to `write` in order as it is made, holding no
// more of it than its mask: `begin` learns its size before any byte,
// then come its header and palette, its image a row at a time, and its
// mask, kept until the image is out and counted against `budget`.
// `begin` or `write` answering false stops the making, which fails as
// write_failed: the caller knows why.
result stream_sprite(picture_rows& in, const sprite_form& form, const std::string& name,
                     const std::string& in_name, const making_budget& budget,
                     const std::function<bool(uint64 size)>& begin,
                     const std::function<bool(const void* bytes, size_t size)>& write,
                     std::string* description);

// "34 x 17 pixels, 4 bits, mode 12, 16-colour palette, mask": for messages.
std::string describe_sprite(const sprite_image& sprite);

#endif
