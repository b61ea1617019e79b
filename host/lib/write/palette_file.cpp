// SPDX-License-Identifier: MIT
#include "palette_file.h"

#include "FileWords.h"
#include "SpriteLayout.h"
#include "sprite_area.h"
#include "sprite_file.h"

namespace {

constexpr unsigned char vdu_palette = 19, vdu_logical_colour = 16;
// Each entry is 19, a colour number, 16, then red, green and blue.
constexpr size_t vdu_entry = 6;

} // namespace

result read_palette_bytes(const unsigned char* data, size_t size, std::vector<rgb_triple>* colours)
{
    // A sprite file holding 19 sprites can also begin with this byte, so passing the test does not
    // settle the kind: unless the loop finds a colour, the bytes are tried as a sprite file.
    if (size > 0 && data[0] == vdu_palette && size % vdu_entry == 0) {
        colours->clear();
        for (size_t at = 0; at < size; at += vdu_entry) {
            if (data[at] != vdu_palette) break;
            if (data[at + 2] != vdu_logical_colour) continue; // the border and pointer
            const size_t n = data[at + 1];
            // Numbers may skip or repeat: entries for 0 and 3 alone give four colours, and a later
            // entry for the same number replaces the earlier one.
            if (colours->size() <= n) colours->resize(n + 1);
            (*colours)[n] = {data[at + 3], data[at + 4], data[at + 5]};
        }
        if (!colours->empty()) return {};
    }
    spr_hdr header;
    sprite_area area;
    if (!read_sprite_header(data, size, &header) ||
        split_sprite_file(data, size, &area).what != outcome::ok || area.sprites.empty())
        return unnamed(outcome::unreadable, "neither a RISC OS palette file nor a sprite file");
    // The palette lies between the header and the image, so an image starting right at the
    // palette's place means there is none.
    if (header.image_offset <= SPRITE_PALETTE_OFFSET ||
        header.image_offset > SPRITE_PALETTE_OFFSET + SPRITE_MAX_PALETTE_BYTES ||
        header.image_offset > area.sprites[0].size())
        return unnamed(outcome::unreadable, "its first sprite has no palette");
    colours->clear();
    const unsigned char* p = area.sprites[0].data() + SPRITE_PALETTE_OFFSET;
    // The division rounds down, so a partial last entry is not read.
    for (uint32 k = 0; k + 1 <= palette_bytes_of(header) / PALETTE_ENTRY_BYTES; ++k)
        colours->push_back(palette_colour_of(le32(p + k * PALETTE_ENTRY_BYTES)));
    return {};
}
