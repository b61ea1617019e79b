// SPDX-License-Identifier: MIT
#include "handed_sprite.h"

#include <cstring>
#include <new>

#include <CheckedSize.h>

#include "FileWords.h"
#include "SpriteLayout.h"
#include "SpriteRules.h"
#include "recording_stream.h"
#include "refusal.h"
#include "refusal_rules.h"
#include "sprite_extent.h"
#include "sprite_file.h"

namespace {

constexpr uint64 word_bytes = FILE_WORD_BYTES;

// Reads exactly `size` bytes at `position`; a short or failed read is
// kept by `in` for the diagnosis.
bool read_exactly(RecordingStream& in, uint64 position, unsigned char* into, uint64 size)
{
    return size == 0 || in.ReadAt(off_t64(position), into, size_t(size)) == ssize_t(size);
}

bool has_byte_at(RecordingStream& in, uint64 position)
{
    unsigned char byte;
    return in.ReadAt(off_t64(position), &byte, 1) == 1;
}

} // namespace

result HandedSprite::Make(BPositionIO& source, const std::string& name, bool whole, uint64 budget,
                          uint32 images, uint64 held, bool shown)
{
    fStream = &source;
    fBounded.reset();
    fFile.clear();
    fMemory.reset();
    fAlpha.clear();
    fDepth = 0;
    unsigned char bytes[SPRITE_HEADER_SIZE];
    spr_hdr h;
    // What is too short for a header, or no sprite file, is the add-on's
    // to refuse.
    if (RecordingStream(source).ReadAt(0, bytes, sizeof bytes) != ssize_t(sizeof bytes) ||
        !read_sprite_header(bytes, sizeof bytes, &h) || h.first_offset != SPRITE_FIRST_OFFSET)
        return {};
    fBounded = std::make_unique<SpriteExtentIO>(source, SPRITE_START + uint64(h.next_offset));
    fStream = fBounded.get();
    RecordingStream in(*fBounded);
    relay_plan plan;
    if (const broken_rule broken = plan_relay(h, shown, &plan); broken.which != rule::none)
        return refused(broken, name);
    if (plan.as_is) return {};

    // The checks passed: every size below fits 64 bits and the sprite's.
    const sprite_measure& measure = plan.measure;
    const uint64 width = measure.width, height = measure.height;
    const uint64 plane = measure.plane_bytes;
    const uint64 source_mask =
        plan.mask == mask_kind::none ? 0
        : plan.mask == mask_kind::image_depth
            ? plane
            : mask_row_words(plan.mask, mask_row_pixels(h, measure.bpp)) * height * word_bytes;
    const uint64 handed_plane = handed_row_words(h, plan) * height * word_bytes;
    const uint64 image_at = SPRITE_START + uint64(h.image_offset),
                 mask_at = SPRITE_START + uint64(h.mask_offset);
    const uint64 palette = measure.palette_bytes, handed_palette = handed_palette_bytes(plan);
    const uint64 sprite_size =
        SPRITE_PALETTE_OFFSET + handed_palette + handed_plane * (plan.handed_mask ? 2 : 1);
    // Re-laid wider, a sprite may outgrow the 32-bit offsets of the file
    // the add-on is handed.
    if (SPRITE_START + sprite_size > UINT32_MAX)
        return fail(outcome::too_large, name,
                    std::to_string(width) + " x " + std::to_string(height) +
                        " pixels would take more than 4 GiB as the add-on reads them");
    const uint64 header_end = SPRITE_HEADER_SIZE + handed_palette;
    const uint64 file_size = whole ? SPRITE_START + sprite_size : header_end;
    const uint64 alpha_size = whole && plan.alpha ? width * height : 0;
    // The source's planes read apart from the file made of them: its mask,
    // and its image where the pixels are re-laid.
    const uint64 source_image = whole && plan.widened ? plane : 0;
    const uint64 source_planes = whole ? source_image + source_mask : 0;

    if (whole) {
        // A small file claiming a large sprite is found short before any
        // buffer is taken.
        if (!has_byte_at(in, image_at + plane - 1) ||
            (source_mask > 0 && !has_byte_at(in, mask_at + source_mask - 1)))
            return translate_refusal(in, name);
        sprite_extent extent;
        extent.width = uint32(width);
        extent.height = uint32(height);
        extent.file_bytes = file_size;
        uint64 needed;
        if (!size_sum(&needed, decoding_bytes(extent, images), file_size, source_planes, alpha_size, held))
            needed = ~uint64(0);
        if (result r = within_budget(extent, needed, budget, name); r.what != outcome::ok) return r;
    }
    if (file_size > SIZE_MAX || source_planes > SIZE_MAX) return fail(outcome::no_memory, name);
    std::vector<unsigned char> planes, own_palette;
    try {
        fFile.assign(size_t(file_size), 0);
        planes.resize(size_t(source_planes));
        own_palette.resize(size_t(palette));
        fAlpha.resize(size_t(alpha_size));
    } catch (const std::bad_alloc&) {
        fFile.clear();
        fAlpha.clear();
        return fail(outcome::no_memory, name);
    }

    // The header and palette, then the fields that change: a one-sprite
    // file's header, as every sprite handed over has, and the sprite's own
    // words.
    std::memcpy(fFile.data(), bytes, sizeof bytes);
    if (!read_exactly(in, SPRITE_HEADER_SIZE, own_palette.data(), palette) && whole)
        return translate_refusal(in, name);
    write_handed_palette(plan, own_palette.data(), fFile.data() + SPRITE_HEADER_SIZE);
    const uint32 image_offset = uint32(SPRITE_PALETTE_OFFSET + handed_palette);
    unsigned char* sprite = fFile.data() + SPRITE_START;
    one_sprite_file_header(uint32(sprite_size), fFile.data());
    put_le32(sprite, uint32(sprite_size));
    if (plan.widened) {
        put_le32(fFile.data() + offsetof(spr_hdr, width_words), uint32(width - 1));
        put_le32(fFile.data() + offsetof(spr_hdr, first_bit), 0);
        put_le32(fFile.data() + offsetof(spr_hdr, last_bit), SPRITE_MAX_BIT);
    }
    put_le32(fFile.data() + offsetof(spr_hdr, image_offset), image_offset);
    put_le32(fFile.data() + offsetof(spr_hdr, mask_offset),
             uint32(image_offset + (plan.handed_mask ? handed_plane : 0)));
    put_le32(fFile.data() + offsetof(spr_hdr, mode), plan.handed_mode);
    if (whole) {
        // Kept pixels are read straight into their place.
        unsigned char* image = sprite + image_offset;
        unsigned char* pixels = plan.widened ? planes.data() : image;
        if (!read_exactly(in, image_at, pixels, plane) ||
            (source_mask > 0 && !read_exactly(in, mask_at, planes.data() + source_image, source_mask)))
            return translate_refusal(in, name);
        relay_planes(h, plan, pixels, source_mask > 0 ? planes.data() + source_image : nullptr, image,
                     plan.handed_mask ? image + handed_plane : nullptr, plan.alpha ? fAlpha.data() : nullptr);
    }
    fDepth = measure.bpp;
    fMemory = std::make_unique<BMemoryIO>(fFile.data(), fFile.size());
    fStream = fMemory.get();
    return {};
}
