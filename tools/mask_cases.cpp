// SPDX-License-Identifier: MIT
#include "mask_cases.h"

#include "SpriteLayout.h"
#include "sprite_writer.h"

namespace {

constexpr uint32_t case_height = 3, case_dpi = 90;

struct colour {
    uint8_t r, g, b;
};

// A palette entry no default palette has.
colour entry_colour(uint32_t i)
{
    // Each channel wraps at 256, and the odd multipliers keep all 256 values apart: entry 2 is
    // (85, 189, 50).
    return {uint8_t(i * 37 + 11), uint8_t(i * 91 + 7), uint8_t(i * 53 + 200)};
}

uint32_t pixel_value(uint32_t bpp, uint32_t x, uint32_t y)
{
    switch (bpp) {
    case 16:
        return (x * 2731 + y * 997 + 0x1234) & 0xFFFF;
    case 32:
        // The top byte is filled too, though it is no part of the colour: x 1, y 0 gives
        // 0x01A3B5C7.
        return x * 0x01030507u + y * 0x0B0D1113u + 0x00A0B0C0u;
    default:
        // Masked to the depth, so the value is always a valid palette index. At 1 bit per pixel
        // this makes a chequerboard, starting with 1 at the top left.
        return (x * 5 + y * 3 + 1) & ((1u << bpp) - 1);
    }
}

// Five bits over the full 0-255, as RISC OS shows them: the top three
// again below them.
uint8_t five_to_eight(uint32_t v)
{
    // 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132. Higher bits are masked off, so
    // callers need only shift their channel down.
    return uint8_t((v & 0x1F) << 3 | (v & 0x1F) >> 2);
}

// The colour of a pixel value: palette entries up to 8 bits; 16 bits are
// 5 bits each of red, green and blue from the bottom; 32 bits are bytes
// of red, green and blue from the bottom, the top byte unused.
colour colour_of(uint32_t bpp, uint32_t v)
{
    switch (bpp) {
    case 16:
        return {five_to_eight(v), five_to_eight(v >> 5), five_to_eight(v >> 10)};
    case 32:
        return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
    default:
        return entry_colour(v);
    }
}

bool shown_at(uint32_t x, uint32_t y)
{
    // Hides every third diagonal, (0, 0) among them; at width 1 the two lower rows still show.
    return (x + y) % 3 != 0;
}

// Every value from 0 to 255 comes up across the widths, 0 and 255 in each.
uint8_t alpha_at(uint32_t x, uint32_t y)
{
    // Column 0 reads 0, 255, 0 down the three rows, which gives even the narrowest case both
    // extremes.
    if (x == 0) return y == 1 ? 255 : 0;
    return uint8_t(x * 37 + y * 101);
}

const char* style_words(mask_style style)
{
    switch (style) {
    case mask_style::none:
        return "no mask";
    case mask_style::one_bit:
        return "one-bit mask";
    case mask_style::alpha:
        return "alpha mask";
    }
    return "";
}

mask_case make_case(uint32_t bpp, uint32_t width, mask_style style)
{
    mask_case c;
    c.bpp = bpp;
    c.width = width;
    c.height = case_height;
    c.mask = style;
    c.label = std::to_string(bpp) + "bpp " + std::to_string(width) + " wide, " + style_words(style);

    sprite_recipe& s = c.recipe;
    s.name = std::to_string(bpp) + "bpp" + std::to_string(width);
    s.mode = new_format_mode(bpp, case_dpi, case_dpi, style == mask_style::alpha);
    const uint32_t row_bits = width * bpp;
    // Stored as words less one: 33 pixels at 1 bit take two words, so 1 is stored.
    s.width_words = uint32_t(words_for_pixels(width, bpp)) - 1;
    s.height_lines = case_height - 1;
    s.first_bit = 0;
    // The last bit used in a row's final word: 32 pixels at 1 bit end at bit 31, 33 at bit 0, and
    // 65 at 4 bits (260 bits) at bit 3.
    s.last_bit = (row_bits - 1) % 32;
    if (bpp <= 8)
        for (uint32_t i = 0; i < (1u << bpp); ++i) {
            const colour e = entry_colour(i);
            palette_entry(&s.palette, e.r, e.g, e.b);
        }
    // Sized only now, since the word count depends on the width and height set above, and before
    // the loop, which packs each row in place.
    s.image.assign(words_of(s), 0);
    std::vector<uint32_t> row(width);
    std::vector<bool> shown;
    bytes alpha;
    for (uint32_t y = 0; y < case_height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t v = row[x] = pixel_value(bpp, x, y);
            c.values.push_back(v);
            const colour k = colour_of(bpp, v);
            uint8_t a = 255;
            if (style == mask_style::one_bit) {
                shown.push_back(shown_at(x, y));
                a = shown.back() ? 255 : 0;
            } else if (style == mask_style::alpha) {
                alpha.push_back(alpha_at(x, y));
                a = alpha.back();
            }
            // A hidden pixel keeps its colour here with alpha 0; same_rgba leaves that colour out
            // of the comparison.
            c.rgba.insert(c.rgba.end(), {k.r, k.g, k.b, a});
        }
        // Rows lie width_words + 1 words apart, the field being one less than the count.
        pack_sprite_row(row.data(), width, bpp, &s.image[size_t(y) * (s.width_words + 1)]);
    }
    if (style == mask_style::one_bit) s.mask = one_bit_mask(width, case_height, shown);
    if (style == mask_style::alpha) s.mask = alpha_mask(width, case_height, alpha);
    return c;
}

} // namespace

// Six depths, five widths and three styles make 90 cases. The widths fall on both sides of a
// 32-bit word boundary, for the one-bit mask as well as for the pixels.
std::vector<mask_case> mask_cases()
{
    std::vector<mask_case> cases;
    for (uint32_t bpp : {1u, 2u, 4u, 8u, 16u, 32u})
        for (uint32_t width : {1u, 31u, 32u, 33u, 65u})
            for (mask_style style : {mask_style::none, mask_style::one_bit, mask_style::alpha})
                cases.push_back(make_case(bpp, width, style));
    return cases;
}

// Spaces become single hyphens and other punctuation is dropped, the label's own hyphen too: "1bpp
// 31 wide, one-bit mask" gives "1bpp-31-wide-onebit-mask".
std::string file_name_of(const mask_case& c)
{
    std::string name;
    for (char ch : c.label) {
        if ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))
            name += ch;
        else if (ch == ' ' && !name.empty() && name.back() != '-')
            name += '-';
    }
    return name;
}

// Both buffers hold four bytes a pixel, so the size must be a multiple of 4. `why` is written only
// on a mismatch, with the first one found.
bool same_rgba(const bytes& expected, const uint8_t* got, size_t size, std::string* why)
{
    if (size != expected.size()) {
        *why = std::to_string(size) + " bytes, not " + std::to_string(expected.size());
        return false;
    }
    for (size_t i = 0; i < size; i += 4) {
        // When both alphas are 0 the colour cannot be seen, so only byte 3 is compared; if just
        // one is 0, all four bytes are.
        const bool unseen = expected[i + 3] == 0 && got[i + 3] == 0;
        for (size_t k = unseen ? 3 : 0; k < 4; ++k) {
            if (got[i + k] == expected[i + k]) continue;
            *why = "pixel " + std::to_string(i / 4) + " byte " + std::to_string(k) + " is " +
                   std::to_string(got[i + k]) + ", not " + std::to_string(expected[i + k]);
            return false;
        }
    }
    return true;
}
