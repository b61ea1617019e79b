// SPDX-License-Identifier: MIT
#include "format_reference.h"

#include <array>

namespace {

// A read that would run past the end gives 0, so a field cut off by a short file reads as zero.
uint32_t le32(const bytes& d, size_t at)
{
    if (at + 4 > d.size()) return 0;
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

// The bits of `count` bits at bit `bit` of the little-endian words at `at`.
uint32_t bits_at(const bytes& d, size_t at, uint64_t bit, uint32_t count)
{
    // Only one word is read, so the wanted bits must not run across a word boundary. Bit 40, for
    // example, is bit 8 of the second word.
    const uint32_t word = le32(d, at + size_t(bit / 32) * 4);
    const uint32_t shifted = word >> (bit % 32);
    // Shifting a 32-bit one by 32 is undefined, so a whole word skips the mask.
    return count == 32 ? shifted : shifted & ((1u << count) - 1);
}

const uint8_t default_1bpp[2][3] = {{255, 255, 255}, {0, 0, 0}};
// Decoded colours use this table. It differs from the shown greys only at value 2, which is 85
// here and 119 there.
const uint8_t default_2bpp[4][3] = {{255, 255, 255}, {187, 187, 187}, {85, 85, 85}, {0, 0, 0}};
// RISC OS's own four greys.
const uint8_t shown_2bpp[4][3] = {{255, 255, 255}, {187, 187, 187}, {119, 119, 119}, {0, 0, 0}};

// Five bits over eight, the top three again below them.
uint8_t five_to_eight(uint32_t v)
{
    // 17 gives 136 | 4 = 140, and 31 reaches the full 255. The masking lets callers pass a pixel
    // with higher fields still above these five bits.
    return uint8_t((v & 31) << 3 | (v & 31) >> 2);
}
const uint8_t default_4bpp[16][3] = {{255, 255, 255}, {221, 221, 221}, {187, 187, 187}, {153, 153, 153},
                                     {119, 119, 119}, {85, 85, 85},    {51, 51, 51},    {0, 0, 0},
                                     {0, 68, 153},    {238, 238, 0},   {0, 204, 0},     {221, 0, 0},
                                     {238, 238, 187}, {85, 136, 0},    {255, 187, 0},   {0, 187, 255}};

// Decodes the sprite starting at byte s, whose inner offsets all count from s. An early return
// comes before known is set, with the name already filled in.
reference_sprite read_one(const bytes& d, size_t s)
{
    reference_sprite out;
    for (size_t i = 0; i < 12 && d.size() > s + 4 + i && d[s + 4 + i] != 0; ++i)
        out.name += char(d[s + 4 + i]);
    const uint32_t width_words = le32(d, s + 16), height_lines = le32(d, s + 20);
    const uint32_t first_bit = le32(d, s + 24), last_bit = le32(d, s + 28);
    const uint32_t image = le32(d, s + 32), mask = le32(d, s + 36), mode = le32(d, s + 40);
    const uint32_t type = (mode >> 27) & 15;
    const bool alpha = (mode >> 31) != 0;
    // Old screen modes carry their masks at the image's depth.
    const uint32_t depths[] = {0, 1, 2, 4, 8, 16, 32};
    // Indexed by mode number, where 0 marks a mode that is refused below.
    const int old_depths[] = {1, 2, 4, 0, 1, 2, 2, 0, 2, 4, 8, 2, 4, 8, 4,
                              8, 4, 4, 1, 2, 4, 8, 0, 1, 8, 1, 2, 4, 8};
    // Bit 31 counts here too, so a word with only that bit set above the mode number is not an old
    // mode and fails the type check.
    const bool old_mode = (mode >> 27) == 0;
    if (old_mode && mode > 28) return out;
    if (!old_mode && (type < 1 || type > 6)) return out;
    // Keeps 31 - last_bit from wrapping below zero.
    if (first_bit > 31 || last_bit > 31) return out;
    const uint32_t bpp = old_mode ? uint32_t(old_depths[mode]) : depths[type];
    if (bpp == 0) return out;
    const uint32_t pword = 32 / bpp;
    // Whole words less the unused pixels at both ends: 5 words of 4 bits hold 40 pixels, and a
    // last bit of 7 drops 6, leaving 34.
    out.width = (width_words + 1) * pword - first_bit / bpp - (31 - last_bit) / bpp;
    out.height = height_lines + 1;
    const uint32_t lead = first_bit / bpp;

    // The palette: the first word of each 8-byte entry, red in bits 8-15.
    std::vector<std::array<uint8_t, 3>> palette, shown_palette;
    // Entries fill the gap between the 44-byte header and the image, so an image at 44 means no
    // palette and one at 172 means 16 entries.
    for (uint32_t at = 44; at + 8 <= image; at += 8) {
        const uint32_t w = le32(d, s + at);
        palette.push_back({uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)});
    }
    shown_palette = palette;
    if (palette.empty() && bpp <= 4)
        for (uint32_t i = 0; i < (1u << bpp); ++i) {
            const uint8_t* e = bpp == 1 ? default_1bpp[i] : bpp == 2 ? default_2bpp[i] : default_4bpp[i];
            const uint8_t* k = bpp == 2 ? shown_2bpp[i] : e;
            palette.push_back({e[0], e[1], e[2]});
            shown_palette.push_back({k[0], k[1], k[2]});
        }
    // Every possible pixel value must have an entry, as the lookups below are unchecked. An 8-bit
    // sprite with no palette stops here, having no default.
    if (bpp <= 8 && palette.size() < (1u << bpp)) return out;

    const size_t row_bytes = size_t(width_words + 1) * 4;
    const uint64_t mask_row_pixels = lead + out.width;
    // Mask rows are padded to whole words and include the lead pixels. With no lead, 34 pixels
    // take 36 bytes of alpha or 8 bytes of single bits.
    const size_t mask_row_bytes =
        alpha ? size_t((mask_row_pixels + 3) / 4 * 4) : size_t((mask_row_pixels + 31) / 32 * 4);
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x) {
            const uint32_t v =
                bits_at(d, s + image + y * row_bytes, uint64_t(first_bit) + uint64_t(x) * bpp, bpp);
            uint8_t r, g, b, sr, sg, sb;
            if (bpp == 16) {
                // The plain colours leave the low three bits clear, so 31 becomes 248 here but 255
                // in the shown ones.
                r = uint8_t((v & 31) << 3), g = uint8_t(((v >> 5) & 31) << 3),
                b = uint8_t(((v >> 10) & 31) << 3);
                sr = five_to_eight(v), sg = five_to_eight(v >> 5), sb = five_to_eight(v >> 10);
            } else if (bpp == 32) {
                r = sr = uint8_t(v), g = sg = uint8_t(v >> 8), b = sb = uint8_t(v >> 16);
            } else {
                r = palette[v][0], g = palette[v][1], b = palette[v][2];
                sr = shown_palette[v][0], sg = shown_palette[v][1], sb = shown_palette[v][2];
            }
            uint8_t a = 255;
            // Equal offsets mean there is no mask, and the pixel stays opaque.
            if (mask != image) {
                const size_t row = s + mask + y * mask_row_bytes;
                if (old_mode)
                    a = bits_at(d, s + mask + y * row_bytes, uint64_t(first_bit) + uint64_t(x) * bpp, bpp) !=
                                0
                            ? 255
                            : 0;
                else if (alpha)
                    a = row + lead + x < d.size() ? d[row + lead + x] : 0;
                else
                    a = bits_at(d, row, lead + x, 1) != 0 ? 255 : 0;
            }
            out.rgba.insert(out.rgba.end(), {r, g, b, a});
            out.shown_rgba.insert(out.shown_rgba.end(), {sr, sg, sb, a});
        }
    out.known = true;
    return out;
}

} // namespace

std::vector<reference_sprite> reference_sprites(const bytes& file)
{
    std::vector<reference_sprite> sprites;
    const uint32_t count = le32(file, 0);
    // The stored offset is 4 more than the position in the file, so 16 means byte 12.
    size_t at = size_t(le32(file, 4)) - 4;
    for (uint32_t i = 0; i < count && at + 44 <= file.size(); ++i) {
        sprites.push_back(read_one(file, at));
        const uint32_t next = le32(file, at);
        // A size smaller than the header ends the walk. A zero would otherwise read the same
        // sprite again until the count ran out.
        if (next < 44) break;
        at += next;
    }
    return sprites;
}

bool names_new_format_mask(const std::string& file)
{
    return file.find("mask1bpp") != std::string::npos || file.find("alphamask") != std::string::npos;
}
