// SPDX-License-Identifier: MIT
#include "bitmap_rgba.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include <CheckedSize.h>
#include <GraphicsDefs.h>
#include <TranslatorFormats.h>

#include "FileWords.h"

#ifdef MIRVANE_RGBA_VECTOR
#include "rgba_vector.h"
#endif

namespace {

// PNG's own limit on either dimension, and so ours for every host.
constexpr uint32 max_dimension = 0x7FFFFFFF;
constexpr size_t rgba_bytes = 4;

// The bits are assembled from big-endian bytes and then copied, since reading the float through a
// cast pointer would break the alignment and aliasing rules.
float be_float(const unsigned char* p)
{
    const uint32 bits = be32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A pixel count from the bounds, or -1 when they do not span whole pixels.
int64 span(float low, float high)
{
    // Infinities and NaN are ruled out first, so the floor comparisons only see finite values.
    if (!std::isfinite(low) || !std::isfinite(high) || low != std::floor(low) || high != std::floor(high) ||
        high < low)
        return -1;
    // Bounds are inclusive, hence the 1: 0 to 31 is 32 pixels. The sum is done in double because a
    // float cannot hold every whole number above 16777216, and the limit is tested before the cast
    // so that the count also fits a uint32.
    const double n = double(high) - double(low) + 1.0;
    return n > double(max_dimension) ? -1 : int64(n);
}

// The top three bits fill the low end, so the full range is reached: 31 gives 248 | 7 = 255, 16
// gives 128 | 4 = 132, and 0 stays 0.
inline uint8 widen5(uint32 v)
{
    return uint8((v << 3) | (v >> 2));
}
// Six bits need only their top two repeated: 63 gives 252 | 3 = 255, 32 gives 128 | 2 = 130.
inline uint8 widen6(uint32 v)
{
    return uint8((v << 2) | (v >> 4));
}

inline void put(unsigned char* out, uint8 r, uint8 g, uint8 b, uint8 a)
{
    out[0] = r, out[1] = g, out[2] = b, out[3] = a;
}

// B_RGB32 or, `keyed`, B_RGBA32 (its transparent value clear): the widest
// images take this path, most of each row in vectors where the build has
// them. On a little-endian machine the rest a word a pixel without a
// branch.
void rgb32_row_to_rgba(const unsigned char* in, uint32 width, bool keyed, unsigned char* out)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    size_t x = 0;
#ifdef MIRVANE_RGBA_VECTOR
    // Returns how many pixels it converted, a multiple of four and possibly 0; the loop below
    // carries on from there. Of 10 pixels it does at most 8.
    x = rgb32_vector_to_rgba(in, width, keyed, out);
#endif
    for (; x < width; ++x) {
        uint32 v;
        std::memcpy(&v, in + x * 4, 4);
        // Stored B, G, R, X loads as 0xXXRRGGBB. Red and blue trade places, green stays and the
        // fourth byte is forced opaque: 0xFF112233 becomes 0xFF332211, stored as 11 22 33 FF.
        uint32 rgba = ((v >> 16) & 0xFFu) | (v & 0xFF00u) | ((v & 0xFFu) << 16) | 0xFF000000u;
        // The test is on the word as stored, fourth byte included, so a pixel that shares only the
        // magic value's colour stays opaque.
        if (keyed && v == B_TRANSPARENT_MAGIC_RGBA32) rgba = 0;
        std::memcpy(out + x * rgba_bytes, &rgba, 4);
    }
#else
    for (uint32 x = 0; x < width; ++x, in += 4, out += rgba_bytes) {
        if (keyed && le32(in) == B_TRANSPARENT_MAGIC_RGBA32)
            put(out, 0, 0, 0, 0);
        else
            put(out, in[2], in[1], in[0], 255);
    }
#endif
}

} // namespace

uint32 bitmap_bytes_per_pixel(uint32 space)
{
    switch (space) {
    case B_CMAP8:
        return 1;
    case B_RGB15:
    case B_RGBA15:
    case B_RGB16:
        return 2;
    case B_RGB32:
    case B_RGBA32:
        return 4;
    default:
        return 0;
    }
}

// Reads 32 bytes without a length check, so the caller must have them all. `header` is filled in
// along the way and may be partly set when the result is a refusal.
result parse_bitmap_header(const unsigned char* data, bitmap_header* header)
{
    if (be32(data) != B_TRANSLATOR_BITMAP) return unnamed(outcome::unsupported, "not a bitmap stream");
    // The bounds are stored left, top, right, bottom, so each span pairs fields eight bytes apart.
    const int64 width = span(be_float(data + 4), be_float(data + 12));
    const int64 height = span(be_float(data + 8), be_float(data + 16));
    if (width < 1 || height < 1)
        return unnamed(outcome::unsupported, "bitmap bounds are not a whole number of pixels");
    header->width = uint32(width);
    header->height = uint32(height);
    header->row_bytes = be32(data + 20);
    header->space = be32(data + 24);
    header->data_size = be32(data + 28);
    const uint32 bpp = bitmap_bytes_per_pixel(header->space);
    if (bpp == 0)
        return unnamed(outcome::unsupported,
                       "colour space " + std::to_string(int32(header->space)) + " cannot be written as PNG");
    uint64 pixel_bytes, row_data;
    // Rows may be longer than their pixels, as padding: 3 pixels of 4 bytes need 12, and a row of
    // 16 passes.
    if (!size_mul(header->width, bpp, &pixel_bytes) || header->row_bytes < pixel_bytes)
        return unnamed(outcome::unsupported, "bitmap rows are shorter than its width");
    if (!size_mul(header->row_bytes, header->height, &row_data) || row_data > header->data_size)
        return unnamed(outcome::unsupported, "bitmap data size is smaller than its rows");
    return {};
}

result parse_bitmap_stream(const unsigned char* data, size_t size, bitmap_header* header)
{
    // Must come before the header is parsed, and also keeps the subtraction below from wrapping.
    if (size < B_TRANSLATOR_BITMAP_HEADER_SIZE)
        return unnamed(outcome::unsupported, "bitmap stream shorter than its header");
    if (result r = parse_bitmap_header(data, header); r.what != outcome::ok) return r;
    // Two 32-bit factors cannot overflow the 64-bit product. Bytes beyond the last row are
    // accepted.
    if (uint64(header->row_bytes) * header->height > size - B_TRANSLATOR_BITMAP_HEADER_SIZE)
        return unnamed(outcome::unsupported, "bitmap stream is truncated");
    return {};
}

// `out` must have room for width * 4 bytes. Only the pixels are read, never a row's padding.
void row_to_rgba(uint32 space, const unsigned char* in, uint32 width, unsigned char* out)
{
    switch (space) {
    case B_CMAP8: {
        const rgb_color* colours = system_colors()->color_list;
        for (uint32 x = 0; x < width; ++x, ++in, out += rgba_bytes) {
            if (*in == B_TRANSPARENT_MAGIC_CMAP8) {
                put(out, 0, 0, 0, 0);
                continue;
            }
            const rgb_color c = colours[*in];
            put(out, c.red, c.green, c.blue, 255);
        }
        break;
    }
    case B_RGB15:
    case B_RGBA15:
        for (uint32 x = 0; x < width; ++x, in += 2, out += rgba_bytes) {
            // Five bits a channel with red highest; bit 15 plays no part in the colour but does
            // count in the comparison with the magic value.
            const uint32 v = le16(in);
            if (space == B_RGBA15 && v == B_TRANSPARENT_MAGIC_RGBA15) {
                put(out, 0, 0, 0, 0);
                continue;
            }
            put(out, widen5((v >> 10) & 31), widen5((v >> 5) & 31), widen5(v & 31), 255);
        }
        break;
    case B_RGB16:
        for (uint32 x = 0; x < width; ++x, in += 2, out += rgba_bytes) {
            const uint32 v = le16(in);
            put(out, widen5(v >> 11), widen6((v >> 5) & 63), widen5(v & 31), 255);
        }
        break;
    case B_RGB32:
    case B_RGBA32:
        rgb32_row_to_rgba(in, width, space == B_RGBA32, out);
        break;
    default:
        // An unknown space gives transparent black, so `out` is never left unwritten.
        std::memset(out, 0, size_t(width) * rgba_bytes);
        break;
    }
}

bool space_has_transparency(uint32 space)
{
    return space == B_CMAP8 || space == B_RGBA15 || space == B_RGBA32;
}

result bitmap_to_rgba(const unsigned char* data, size_t size, rgba_bitmap* out)
{
    bitmap_header header;
    if (result r = parse_bitmap_stream(data, size, &header); r.what != outcome::ok) return r;
    uint64 bytes;
    // The second test matters where size_t is 32 bits: 40000 x 30000 pixels need 4.8 billion
    // bytes, which the cast below would cut short.
    if (!size_product(&bytes, header.width, header.height, rgba_bytes) || bytes > SIZE_MAX)
        return unnamed(outcome::no_memory, no_memory_text);
    try {
        out->pixels.resize(size_t(bytes));
    } catch (const std::bad_alloc&) {
        // The standard library's way of saying it; ours is a status.
        return unnamed(outcome::no_memory, no_memory_text);
    }
    out->width = header.width;
    out->height = header.height;
    const unsigned char* rows = data + B_TRANSLATOR_BITMAP_HEADER_SIZE;
    // Input advances by the stored row length, output by the packed one: with 3 pixels in rows of
    // 16 bytes, row 1 is read at 16 and written at 12.
    for (uint32 y = 0; y < header.height; ++y)
        row_to_rgba(header.space, rows + size_t(y) * header.row_bytes, header.width,
                    out->pixels.data() + size_t(y) * header.width * rgba_bytes);
    return {};
}
