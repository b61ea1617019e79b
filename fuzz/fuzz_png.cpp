// SPDX-License-Identifier: MIT
// Arbitrary bitmap streams through the host's PNG export, written to it in
// one piece or in pieces of a size the input's last byte chooses.
#include <algorithm>
#include <cstdint>
#include <string>

#include "bitmap_png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const size_t piece = data[size - 1] == 0 ? size : data[size - 1];
    --size;
    size_t written = 0;
    PngStream stream([&](const void*, size_t n) {
        written += n;
        return written < (size_t(64) << 20);
    });
    for (size_t at = 0; at < size; at += piece) stream.Write(data + at, std::min(piece, size - at));
    stream.Finish();
    return 0;
}
