// SPDX-License-Identifier: MIT
// The picture a sprite is made from, read a row at a time, and which of
// its rows each row of the sprite shows: as many as keep its shape at the
// sprite's pixel proportions.
#ifndef HOST_PICTURE_ROWS_H
#define HOST_PICTURE_ROWS_H

#include <functional>
#include <vector>

#include "bitmap_rgba.h"
#include "diagnosis.h"
#include "sprite_form.h"

// A picture's pixels: 8-bit red, green, blue and alpha.
constexpr uint32 picture_channels = 4, picture_alpha_at = 3;

// A pixel's colour as one number, red in the low byte, as a picture's own
// palette holds it.
inline uint32 packed_colour(const uint8* p)
{
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16;
}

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

// The sprite's width and height for the picture in `form`: its own, or
// with pixel_fit::keep_shape its rows dropped or repeated to keep its
// shape at the sprite's pixel proportions, repeated no more than eight
// times.
void made_size(const picture& in, const sprite_form& form, uint32* width, uint32* height);

// Dots per inch across and down.
struct dpi_pair {
    double x, y;
};

// The sprite's dots per inch for the picture in `form`: the form's, or
// the picture's where RISC OS states them as they are, else its pixels'
// proportions with the denser direction at 90.
dpi_pair sprite_dpi(const picture& in, const sprite_form& form);

// The sprite's rows for the picture in `form` at `dpi` (as sprite_dpi
// gives them): its own, or those that keep its shape.
double rows_for(const picture& in, const sprite_form& form, const dpi_pair& dpi);

// The source row that sprite row `y` of `rows` shows, of a picture of
// `height`: the nearest, so that no colour is made that it lacks.
uint32 source_row(uint32 y, uint32 rows, uint32 height);

// Reads `in` from its first row, handing `each` every sprite row of
// `rows` with the source row it shows, and whether that row was handed
// already; rows dropped are read past, and with `to_end` so are those
// after the last shown, so that a fault anywhere in the picture is met.
template <typename Each> result walk_picture_rows(picture_rows& in, uint32 rows, bool to_end, Each each)
{
    if (result r = in.rewind(); r.what != outcome::ok) return r;
    const uint32 height = in.about.image.height;
    const uint8* row = nullptr;
    uint32 read = 0; // rows read so far
    for (uint32 y = 0; y < rows; ++y) {
        const uint32 from = source_row(y, rows, height);
        const bool again = read == from + 1;
        while (read <= from) {
            if (result r = in.next(&row); r.what != outcome::ok) return r;
            ++read;
        }
        if (result r = each(y, row, again); r.what != outcome::ok) return r;
    }
    for (; to_end && read < height; ++read)
        if (result r = in.next(&row); r.what != outcome::ok) return r;
    return {};
}

#endif
