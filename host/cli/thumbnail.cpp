// SPDX-License-Identifier: MIT
#include "thumbnail.h"

#include <algorithm>

namespace {

constexpr uint32 channels = 4;
constexpr uint32 alpha = 3;

// Enlarges by a whole factor, each source pixel a square of them.
void enlarge(const rgba_bitmap& in, uint32 factor, rgba_bitmap* out)
{
    for (uint32 y = 0; y < out->height; ++y) {
        const uint8* row = in.pixels.data() + size_t(y / factor) * in.width * channels;
        uint8* dest = out->pixels.data() + size_t(y) * out->width * channels;
        for (uint32 x = 0; x < out->width; ++x, dest += channels)
            std::copy_n(row + size_t(x / factor) * channels, channels, dest);
    }
}

// Each output pixel averages the source pixels its area covers, colours
// weighted by their alpha so that transparent pixels lend no colour.
void reduce(const rgba_bitmap& in, rgba_bitmap* out)
{
    for (uint32 ty = 0; ty < out->height; ++ty) {
        const uint32 y0 = uint32(uint64(ty) * in.height / out->height);
        const uint32 y1 = std::max(y0 + 1, uint32(uint64(ty + 1) * in.height / out->height));
        for (uint32 tx = 0; tx < out->width; ++tx) {
            const uint32 x0 = uint32(uint64(tx) * in.width / out->width);
            const uint32 x1 = std::max(x0 + 1, uint32(uint64(tx + 1) * in.width / out->width));
            uint64 sum[channels] = {};
            for (uint32 y = y0; y < y1; ++y) {
                const uint8* p = in.pixels.data() + (size_t(y) * in.width + x0) * channels;
                for (uint32 x = x0; x < x1; ++x, p += channels) {
                    for (uint32 c = 0; c < alpha; ++c) sum[c] += uint64(p[c]) * p[alpha];
                    sum[alpha] += p[alpha];
                }
            }
            const uint64 count = uint64(y1 - y0) * (x1 - x0);
            uint8* dest = out->pixels.data() + (size_t(ty) * out->width + tx) * channels;
            for (uint32 c = 0; c < alpha; ++c)
                dest[c] = uint8(sum[alpha] == 0 ? 0 : (sum[c] + sum[alpha] / 2) / sum[alpha]);
            dest[alpha] = uint8((sum[alpha] + count / 2) / count);
        }
    }
}

} // namespace

void thumbnail_size(uint32 width, uint32 height, uint32 size, uint32* out_width, uint32* out_height)
{
    const uint32 longest = std::max(width, height);
    if (longest <= size) {
        const uint32 factor = size / longest;
        *out_width = width * factor;
        *out_height = height * factor;
        return;
    }
    *out_width = std::max<uint32>(1, uint32((uint64(width) * size + longest / 2) / longest));
    *out_height = std::max<uint32>(1, uint32((uint64(height) * size + longest / 2) / longest));
}

rgba_bitmap make_thumbnail(const rgba_bitmap& image, uint32 size)
{
    rgba_bitmap out;
    if (image.width == 0 || image.height == 0) return out;
    thumbnail_size(image.width, image.height, size, &out.width, &out.height);
    out.pixels.resize(size_t(out.width) * out.height * channels);
    // Enlarged only when neither side shrinks; one side longer than `size`
    // means reducing both.
    if (out.width >= image.width && out.height >= image.height)
        enlarge(image, out.width / image.width, &out);
    else
        reduce(image, &out);
    return out;
}
