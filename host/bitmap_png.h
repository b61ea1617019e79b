// Bitmap streams as PNG images.
#ifndef HOST_BITMAP_PNG_H
#define HOST_BITMAP_PNG_H

#include <cstddef>
#include <functional>
#include <string>

#include <SupportDefs.h>

struct bitmap_header {
    uint32 width;
    uint32 height;
    uint32 row_bytes;
    uint32 space;
    uint32 data_size;
};

// Reads and checks the 32-byte header of a bitmap stream held in memory:
// the magic, whole-pixel bounds, rows wide enough for the colour space and
// data that the stream really holds.
bool parse_bitmap_stream(const unsigned char* data, size_t size, bitmap_header* header, std::string* error);

// Receives the encoded PNG bytes; false stops the encoding.
typedef std::function<bool(const void* data, size_t size)> png_sink;

// Encodes a bitmap stream as PNG: B_CMAP8 as an indexed image with the
// system palette, B_RGB15/16/32 as 8-bit RGB, B_RGBA15/32 as RGBA with the
// transparent magic value fully transparent.
bool write_png(const unsigned char* data, size_t size, const png_sink& sink, std::string* error);

#endif
