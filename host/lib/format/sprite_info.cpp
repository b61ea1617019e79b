// SPDX-License-Identifier: MIT
#include "sprite_info.h"

#include <algorithm>

namespace {

constexpr uint32 type_shift = 27;
constexpr uint32 type_bits = 0xF;
constexpr uint32 alpha_bit = 0x80000000u;
// Header words after next_offset and the name, from the sprite's start.
constexpr size_t width_at = 16, height_at = 20, first_bit_at = 24, last_bit_at = 28, image_at = 32,
                 mask_at = 36, mode_at = 40;

uint32 le32(const unsigned char* p)
{
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

} // namespace

bool read_sprite_info(const unsigned char* data, size_t size, const sprite_entry& sprite, sprite_info* info)
{
    if (sprite.offset > size || size - sprite.offset < SPRITE_PALETTE_OFFSET ||
        sprite.size < SPRITE_PALETTE_OFFSET || sprite.size > size - sprite.offset)
        return false;
    const unsigned char* s = data + sprite.offset;
    spr_hdr h{};
    h.width_words = le32(s + width_at);
    h.height_lines = le32(s + height_at);
    h.first_bit = le32(s + first_bit_at);
    h.last_bit = le32(s + last_bit_at);
    h.image_offset = le32(s + image_at);
    h.mask_offset = le32(s + mask_at);
    h.mode = le32(s + mode_at);

    sprite_info out;
    out.mode = h.mode;
    out.new_format = (h.mode >> type_shift) != 0;
    out.type = out.new_format ? (h.mode >> type_shift) & type_bits : 0;
    // The alpha bit is no part of the depth.
    out.bpp = depth_of_mode(h.mode & ~alpha_bit);
    out.shape = pixel_shape_of(h.mode & ~alpha_bit);
    if (out.bpp > 0 && h.first_bit <= SPRITE_MAX_BIT && h.last_bit <= SPRITE_MAX_BIT) {
        out.width = std::max<int64>(0, visible_width(h, uint32(out.bpp)));
        out.height = int64(h.height_lines) + 1;
    }
    if (h.mask_offset != h.image_offset)
        out.mask = !out.new_format        ? mask_kind::same_depth
                   : (h.mode & alpha_bit) ? mask_kind::alpha
                                          : mask_kind::one_bit;
    // The palette runs from the end of the header to the image or the
    // mask, whichever comes first, within the sprite.
    const uint64 end = std::min<uint64>({h.image_offset, h.mask_offset, sprite.size});
    if (end > SPRITE_PALETTE_OFFSET) {
        const uint64 entries =
            std::min<uint64>((end - SPRITE_PALETTE_OFFSET) / PALETTE_ENTRY_BYTES, PALETTE_SIZE);
        for (uint64 k = 0; k < entries; ++k) {
            // Each entry's first word is 0xBBGGRR00.
            const unsigned char* e = s + SPRITE_PALETTE_OFFSET + k * PALETTE_ENTRY_BYTES;
            out.palette.push_back({e[1], e[2], e[3]});
        }
    }
    *info = std::move(out);
    return true;
}
