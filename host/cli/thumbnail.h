// SPDX-License-Identifier: MIT
// Thumbnails of sprites: pixel art kept crisp when it is enlarged, and
// averaged when it is reduced.
#ifndef HOST_THUMBNAIL_H
#define HOST_THUMBNAIL_H

#include "bitmap_rgba.h"

// The size an image of `width` x `height` takes to fit `size` x `size`:
// enlarged by the largest whole factor when it fits already, else reduced
// keeping its proportions, every side at least 1.
void thumbnail_size(uint32 width, uint32 height, uint32 size, uint32* out_width, uint32* out_height);

// `image` scaled to thumbnail_size: nearest neighbour when enlarged, a box
// filter weighted by alpha when reduced; alpha is kept.
rgba_bitmap make_thumbnail(const rgba_bitmap& image, uint32 size);

#endif
