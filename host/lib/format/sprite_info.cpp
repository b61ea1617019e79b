// SPDX-License-Identifier: MIT
#include "sprite_info.h"

#include <algorithm>

#include "FileWords.h"
#include "SpriteLayout.h"

bool read_sprite_info(const unsigned char* data, size_t size, const sprite_entry& sprite, sprite_info* info)
{
    if (sprite.offset > size || size - sprite.offset < SPRITE_PALETTE_OFFSET ||
        sprite.size < SPRITE_PALETTE_OFFSET || sprite.size > size - sprite.offset)
        return false;
    const unsigned char* s = data + sprite.offset;
    spr_hdr h{};
    read_sprite_fields(s, &h);

    sprite_info out;
    out.mode = h.mode;
    out.new_format = !is_old_mode(h.mode);
    out.type = sprite_type_of(h.mode);
    // The alpha bit is no part of the depth.
    out.bpp = depth_of_mode(h.mode & ~MODE_ALPHA_FLAG);
    out.shape = pixel_shape_of(h.mode & ~MODE_ALPHA_FLAG);
    if (out.bpp > 0 && h.first_bit <= SPRITE_MAX_BIT && h.last_bit <= SPRITE_MAX_BIT) {
        out.width = std::max<int64>(0, visible_width(h, uint32(out.bpp)));
        out.height = int64(h.height_lines) + 1;
    }
    out.mask = stated_mask_kind(h);
    // The palette runs from the end of the header to the image or the
    // mask, whichever comes first, within the sprite.
    const uint64 end = std::min<uint64>({h.image_offset, h.mask_offset, sprite.size});
    if (end > SPRITE_PALETTE_OFFSET) {
        const uint64 entries =
            std::min<uint64>((end - SPRITE_PALETTE_OFFSET) / PALETTE_ENTRY_BYTES, PALETTE_SIZE);
        for (uint64 k = 0; k < entries; ++k) {
            const unsigned char* e = s + SPRITE_PALETTE_OFFSET + k * PALETTE_ENTRY_BYTES;
            out.palette.push_back(palette_colour_of(le32(e)));
        }
    }
    *info = std::move(out);
    return true;
}
