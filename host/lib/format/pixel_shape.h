// SPDX-License-Identifier: MIT
// The shape of a sprite's pixels. An old-format sprite takes it from its
// screen mode, whose pixels lie on a screen of 1280 x 1024 units at 180
// units an inch; a new-format one states its dots per inch in its mode
// word. Bitmap streams stay pixel for pixel: this is for what shows or
// records a picture.
#ifndef HOST_PIXEL_SHAPE_H
#define HOST_PIXEL_SHAPE_H

#include <SupportDefs.h>

// The most screen pixels one side of a sprite's pixel is shown as. The
// old modes' pixels are at most twice as tall as wide or wide as tall,
// and the resolutions a new-format mode word names (180, 90, 45 and 22
// dots per inch) make at most 180:22, about 8; no screen showed pixels
// longer than that. A mode word claiming more is held to it, so that a
// header cannot multiply what a host shows, records or allocates.
constexpr uint32 max_shape_factor = 8;

struct pixel_shape {
    double x_dpi = 0; // 0 where unknown
    double y_dpi = 0;
    // Each pixel shown as x_factor x y_factor screen pixels, whole numbers
    // nearest its true proportions, at most max_shape_factor; 1 x 1 for
    // square pixels. The dots per inch agree with them: a shape held to
    // the bound has its coarser side's resolution raised to match.
    uint32 x_factor = 1;
    uint32 y_factor = 1;

    bool Square() const { return x_factor == 1 && y_factor == 1; }
};

pixel_shape pixel_shape_of(uint32 mode);

// PNG's pHYs: pixels a metre across and down, kept in the whole ratio of
// the factors where there is one; false for square or unknown pixels,
// which need no chunk.
bool physical_size_of(const pixel_shape& shape, uint32* x_per_metre, uint32* y_per_metre);

#endif
