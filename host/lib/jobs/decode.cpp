// SPDX-License-Identifier: MIT
#include "decode.h"

#include <algorithm>
#include <new>

#include <CheckedSize.h>
#include <TranslatorFormats.h>

#include "prepared_sprite.h"
#include "recording_stream.h"
#include "refusal.h"
#include "rgba_rows.h"
#include "sprite_file.h"

namespace {

constexpr uint64 rgba_bytes = 4;
constexpr uint64 mib = uint64(1) << 20;

status_t identify(const AddOn& translator, RecordingStream& in, translator_info* info)
{
    in.Seek(0, SEEK_SET);
    return translator.identify(&in, nullptr, nullptr, info, B_TRANSLATOR_BITMAP);
}

uint64 file_bytes_of(uint32 next_offset)
{
    return SPRITE_START + uint64(next_offset);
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
    if (bpp <= 0) return fail(outcome::not_sprite, name);
    extent->width = uint32(visible_width(header, uint32(bpp)));
    extent->height = header.height_lines + 1;
    extent->file_bytes = file_bytes_of(header.next_offset);
    extent->shape = pixel_shape_of(header.mode);
    extent->bpp = uint32(bpp);
    extent->masked = header.mask_offset != header.image_offset;
    return {};
}

result sprite_extent_of(const AddOn& translator, BPositionIO& source, const std::string& name,
                        sprite_extent* extent, translator_info* info)
{
    prepared_sprite sprite;
    handing how;
    how.whole = false;
    how.images = 0;
    const result r = prepare_sprite(translator, source, name, no_memory_budget, how, &sprite);
    if (sprite.identified) *extent = sprite.extent;
    if (info != nullptr && sprite.identified) *info = sprite.info;
    return r;
}

uint64 decoding_bytes(const sprite_extent& extent, uint32 images)
{
    uint64 pixels = 0, image = 0, all = 0;
    if (!size_mul(extent.width, extent.height, &pixels) ||
        !size_product(&image, pixels, rgba_bytes, images) || !size_add(image, extent.file_bytes, &all))
        return ~uint64(0);
    return all;
}

result within_budget(const sprite_extent& extent, uint64 needed, uint64 budget, const std::string& name)
{
    if (budget == no_memory_budget || needed <= budget) return {};
    return fail(outcome::too_large, name,
                std::to_string(extent.width) + " x " + std::to_string(extent.height) + " would need " +
                    std::to_string((needed + mib - 1) / mib) + " MiB, more than the " +
                    std::to_string(budget / mib) + " MiB allowed");
}

result decode_to_rgba(const AddOn& translator, BPositionIO& source, const std::string& name, rgba_bitmap* out,
                      uint64 budget, sprite_extent* announced, uint64 held)
{
    // The add-on's bitmap and the RGBA image made from it.
    prepared_sprite sprite;
    handing how;
    how.images = 2;
    how.held = held;
    const result r = prepare_sprite(translator, source, name, budget, how, &sprite);
    if (announced != nullptr && sprite.identified) *announced = sprite.extent;
    if (r.what != outcome::ok) return r;
    // The rows go straight into the image.
    rgba_rows rows;
    rows.start = [out](uint32 width, uint32 height) {
        uint64 bytes;
        if (!size_product(&bytes, width, height, rgba_bytes) || bytes > SIZE_MAX) return false;
        try {
            out->pixels.resize(size_t(bytes));
        } catch (const std::bad_alloc&) {
            return false;
        }
        out->width = width;
        out->height = height;
        return true;
    };
    rows.place = [out](uint32 y) { return out->pixels.data() + size_t(y) * out->width * rgba_bytes; };
    return translate_rows(translator, sprite, rows);
}

bool FirstSpriteBytes::Add(const void* bytes, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    const size_t take = Wanted(size);
    try {
        fData.insert(fData.end(), p, p + take);
    } catch (const std::bad_alloc&) {
        return false;
    }
    spr_hdr header;
    if (fWanted == ~uint64(0) && read_sprite_header(fData.data(), fData.size(), &header)) {
        fWanted = file_bytes_of(header.next_offset);
        // What came with the size but lies past the sprite goes.
        if (fData.size() > fWanted) fData.resize(size_t(fWanted));
    }
    return true;
}

bool FirstSpriteBytes::Reserve()
{
    if (fWanted == ~uint64(0) || fWanted > SIZE_MAX) return true;
    try {
        fData.reserve(size_t(fWanted));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

size_t FirstSpriteBytes::Wanted(size_t most) const
{
    if (fData.size() >= fWanted) return 0;
    return size_t(std::min<uint64>(most, fWanted - fData.size()));
}
