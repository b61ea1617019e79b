// SPDX-License-Identifier: MIT
#include "sprite_info.h"

#include <algorithm>

#include "FileWords.h"
#include "SpriteLayout.h"
#include "SpriteTypes.h"

// Stays empty for a word whose depth depth_of_mode already gives, or that read_mode_word refuses.
// Otherwise the text is built from what read_mode_word filled in: a numbered mode gives its number
// alone, any other word its RISC OS generation, depth, layout and flags.
std::string describe_mode_word(uint32 mode)
{
    word_reading w;
    if (depth_of_mode(mode & ~MODE_ALPHA_FLAG) > 0 || read_mode_word(mode, &w).which != rule::none) return {};
    if (w.numbered) return "mode " + std::to_string(mode);
    const sprite_type_facts& t = w.pixels;
    std::string out = w.riscos5 ? "RISC OS 5, " : "RISC OS 3.5, ";
    out += std::to_string(t.bpp) + "-bit";
    if (t.family == pixel_family::cmyk) out += " CMYK";
    if (t.family == pixel_family::rgb) {
        // The fields from the highest bits down, as the layout is named.
        out += ' ';
        // With no top bits the leading field is left out: channel_bits of 5, 6, 5 give "5:6:5",
        // while one top bit over 5, 5, 5 gives "1:5:5:5".
        if (t.top_bits > 0) out += std::to_string(t.top_bits) + ":";
        out += std::to_string(t.channel_bits[2]) + ":" + std::to_string(t.channel_bits[1]) + ":" +
               std::to_string(t.channel_bits[0]);
    }
    if (w.rgb_order) out += ", RGB order";
    if (w.alpha) out += ", alpha";
    if (w.wide_mask) out += ", alpha mask";
    return out;
}

bool read_sprite_info(const unsigned char* data, size_t size, const sprite_entry& sprite, sprite_info* info)
{
    // The offset is compared first, since size - sprite.offset is unsigned and would wrap for an
    // offset beyond the data.
    if (sprite.offset > size || size - sprite.offset < SPRITE_PALETTE_OFFSET ||
        sprite.size < SPRITE_PALETTE_OFFSET || sprite.size > size - sprite.offset)
        return false;
    const unsigned char* s = data + sprite.offset;
    spr_hdr h{};
    read_sprite_fields(s, &h);

    // Filled apart and moved to *info at the end, so a false return leaves the caller's record as
    // it was.
    sprite_info out;
    out.mode = h.mode;
    out.new_format = !is_old_mode(h.mode);
    out.type = is_riscos5_word(h.mode) ? riscos5_type(h.mode) : sprite_type_of(h.mode);
    // The alpha bit is no part of the depth.
    out.bpp = depth_of_mode(h.mode & ~MODE_ALPHA_FLAG);
    out.shape = pixel_shape_of(h.mode & ~MODE_ALPHA_FLAG);
    word_reading w;
    if (out.bpp < 0 && read_mode_word(h.mode, &w).which == rule::none) out.bpp = int32(w.pixels.bpp);
    if (out.bpp > 0 && h.first_bit <= SPRITE_MAX_BIT && h.last_bit <= SPRITE_MAX_BIT) {
        out.width = std::max<int64>(0, visible_width(h, uint32(out.bpp)));
        // The header holds one less than the number of rows; widening before the addition keeps
        // the largest 32-bit value from wrapping to 0.
        out.height = int64(h.height_lines) + 1;
    }
    out.mask = stated_mask_kind(h);
    // The palette runs from the end of the header to the image or the
    // mask, whichever comes first, within the sprite.
    const uint64 end = std::min<uint64>({h.image_offset, h.mask_offset, sprite.size});
    // An image or mask that starts right after the header leaves no palette, and the test keeps
    // the subtraction below from wrapping.
    if (end > SPRITE_PALETTE_OFFSET) {
        // The division drops an incomplete last entry, and PALETTE_SIZE caps the count however far
        // off the image lies.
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
