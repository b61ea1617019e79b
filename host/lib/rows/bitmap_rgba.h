// SPDX-License-Identifier: MIT
// Bitmap streams read back: the header checked, and pixels of every colour
// space as 8-bit RGBA, the form every host hands on (PNG, pixbufs, images).
#ifndef HOST_BITMAP_RGBA_H
#define HOST_BITMAP_RGBA_H

#include <cstddef>
#include <string>
#include <vector>

#include <SupportDefs.h>

#include "diagnosis.h"

struct bitmap_header {
    uint32 width;
    uint32 height;
    uint32 row_bytes;
    uint32 space;
    uint32 data_size;
};

// Reads and checks the 32-byte header of a bitmap stream: the magic,
// whole-pixel bounds, a colour space with a known pixel size, and rows wide
// enough for it that the data size holds; unsupported and unnamed if not.
result parse_bitmap_header(const unsigned char* header32, bitmap_header* header);

// The same for a whole stream held in memory, which must also hold every
// row its header announces.
result parse_bitmap_stream(const unsigned char* data, size_t size, bitmap_header* header);

// Bytes a pixel takes in `space`; 0 for a space outside the six.
uint32 bitmap_bytes_per_pixel(uint32 space);

// Converts one stored row of `width` pixels to R, G, B, A bytes: the
// transparent magic values of B_CMAP8, B_RGBA15 and B_RGBA32 become fully
// transparent black, every other pixel is opaque; 5- and 6-bit channels
// are widened by repeating their top bits.
void row_to_rgba(uint32 space, const unsigned char* in, uint32 width, unsigned char* out);

// An image as rows of 8-bit R, G, B, A, not premultiplied.
struct rgba_bitmap {
    uint32 width = 0;
    uint32 height = 0;
    std::vector<uint8> pixels; // width x height x 4
};

// Whether `space` has a transparent value: B_CMAP8, B_RGBA15, B_RGBA32.
bool space_has_transparency(uint32 space);

// A whole bitmap stream in memory as RGBA: ok, unsupported when the stream
// is not whole (saying why), or no_memory; unnamed.
result bitmap_to_rgba(const unsigned char* data, size_t size, rgba_bitmap* out);

#endif
