// SPDX-License-Identifier: MIT
#include "sprite_extent.h"

#include <CheckedSize.h>
#include <TranslatorFormats.h>

#include "SpriteLayout.h"
#include "refusal.h"

namespace {

// Tells what decoding a sprite would cost before it is done. The add-on must first accept the
// stream; then the header is read again here for size and depth, the byte count is worked out from
// them, and that is held against the host's ceiling.
constexpr uint64 rgba_bytes = 4;
constexpr uint64 mib = uint64(1) << 20;

status_t identify(const AddOn& translator, RecordingStream& in, translator_info* info)
{
    // The stream may have been read before, and identifying starts at its current position.
    in.Seek(0, SEEK_SET);
    return translator.identify(&in, nullptr, nullptr, info, B_TRANSLATOR_BITMAP);
}

} // namespace

result identify_extent(const AddOn& translator, RecordingStream& in, const std::string& name,
                       translator_info* info, sprite_extent* extent)
{
    if (identify(translator, in, info) != B_OK) return identify_refusal(in, name);
    unsigned char bytes[SPRITE_HEADER_SIZE];
    spr_hdr header;
    if (in.ReadAt(0, bytes, sizeof bytes) != ssize_t(sizeof bytes) ||
        !read_sprite_header(bytes, sizeof bytes, &header))
        return identify_refusal(in, name);
    // The add-on accepted it: the depth and bit fields are in range.
    const int32 bpp = depth_of_mode(header.mode);
    // Checked while still signed, before the casts below.
    if (bpp <= 0) return fail(outcome::not_sprite, name);
    extent->width = uint32(visible_width(header, uint32(bpp)));
    // The header states the rows less one: 255 means 256.
    extent->height = header.height_lines + 1;
    extent->file_bytes = file_bytes_of(header.next_offset);
    extent->shape = pixel_shape_of(header.mode);
    extent->bpp = uint32(bpp);
    extent->masked = header.mask_offset != header.image_offset;
    return {};
}

uint64 decoding_bytes(const sprite_extent& extent, uint32 images)
{
    uint64 pixels = 0, image = 0, all = 0;
    // A product or sum that overflows becomes the largest uint64, never a small count that would
    // pass.
    if (!size_mul(extent.width, extent.height, &pixels) ||
        !size_product(&image, pixels, rgba_bytes, images) || !size_add(image, extent.file_bytes, &all))
        return ~uint64(0);
    return all;
}

result within_budget(const sprite_extent& extent, uint64 needed, uint64 budget, const std::string& name)
{
    if (budget == no_memory_budget || needed <= budget) return {};
    // The need is rounded up and the ceiling down, so one byte over 512 MiB reads as 513 against
    // 512.
    return fail(outcome::too_large, name,
                std::to_string(extent.width) + " x " + std::to_string(extent.height) + " would need " +
                    std::to_string((needed + mib - 1) / mib) + " MiB, more than the " +
                    std::to_string(budget / mib) + " MiB allowed");
}
