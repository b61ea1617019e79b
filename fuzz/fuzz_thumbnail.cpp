// SPDX-License-Identifier: MIT
// Arbitrary bitmap streams scaled into thumbnails as they arrive, at a
// size and a pixel shape the input's last bytes choose, written in pieces
// of a size the very last byte chooses. A thumbnail that comes out must
// fit its size and hold every pixel it says it has.
#include <algorithm>
#include <cstdint>
#include <string>

#include "bitmap_rgba.h"
#include "pixel_shape.h"
#include "thumbnail.h"

namespace {

// The budget refuses wider rows before a stream arrives.
constexpr uint64_t most_rgba_row = uint64_t(1) << 24;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    const uint8_t shape_byte = data[size - 3], size_byte = data[size - 2], piece_byte = data[size - 1];
    size -= 3;
    bitmap_header header;
    if (size >= 32 && parse_bitmap_header(data, &header).what == outcome::ok &&
        uint64_t(header.width) * 4 > most_rgba_row)
        return 0;
    pixel_shape shape;
    (shape_byte & 0x80 ? shape.y_factor : shape.x_factor) = 1 + shape_byte % max_shape_factor;
    const uint32 fit = 1 + size_byte;
    ThumbnailStream stream(fit, shape);
    const size_t piece = piece_byte == 0 ? std::max<size_t>(size, 1) : piece_byte;
    for (size_t at = 0; at < size; at += piece)
        if (stream.Write(data + at, std::min(piece, size - at)) < 0) break;
    rgba_bitmap thumbnail;
    if (stream.Finish(&thumbnail).what != outcome::ok) return 0;
    if (thumbnail.width < 1 || thumbnail.height < 1 || thumbnail.width > fit || thumbnail.height > fit ||
        thumbnail.pixels.size() != size_t(thumbnail.width) * thumbnail.height * 4)
        __builtin_trap();
    return 0;
}
