// SPDX-License-Identifier: MIT
#include "read_cases.h"

#include <algorithm>
#include <stdexcept>

#include "mask_cases.h"
#include "sprite_writer.h"

namespace {

struct rgb {
    uint8_t r, g, b;
};

// ---- How each kind of host shows what a sprite holds: the one place
// where the kinds may differ. Hosts that make RGBA show the colours RISC
// OS shows; the raw stream is the add-on's own translation of what it
// reads itself.

// `level`, `bits` wide, over 0 to 255: its bits written again and again
// from the top of the byte down, so that all ones is 255.
uint8_t spread(uint32_t level, uint32_t bits)
{
    level &= (1u << bits) - 1;
    uint32_t out = 0, filled = 0;
    while (filled < 8) {
        out = out << bits | level;
        filled += bits;
    }
    return uint8_t(out >> (filled - 8));
}

// A five-bit channel of a 16-bit pixel: RISC OS shows it over the full
// range (31 is 255); the add-on widens it by a shift (31 is 248).
uint8_t shown_level(host_kind kind, uint32_t level)
{
    switch (kind) {
    case host_kind::rgba:
        return spread(level, 5);
    case host_kind::stream:
        return uint8_t((level & 0x1F) << 3);
    }
    return 0;
}

// A 16-bit pixel holds five bits each of red, green and blue from the
// bottom, a 32-bit one a byte each; the bits above are not shown.
rgb shown_direct(host_kind kind, uint32_t bpp, uint32_t value)
{
    if (bpp == 16)
        return {shown_level(kind, value), shown_level(kind, value >> 5), shown_level(kind, value >> 10)};
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16)};
}

// Entries 16 to 255 of an 8-bit palette from the first 16: bit 4 of the
// index gives red its top bit, bits 5 and 6 green its top two, bit 7
// blue its top bit.
std::vector<rgb> widened_from_16(const std::vector<rgb>& first)
{
    std::vector<rgb> all(256);
    for (uint32_t i = 0; i < 256; ++i) {
        const rgb base = first.at(i & 15);
        if (i < 16) {
            all[i] = base;
            continue;
        }
        all[i].r = uint8_t((base.r & 0x7F) | ((i & 0x10) != 0 ? 0x80 : 0));
        all[i].g = uint8_t((base.g & 0x3F) | ((i >> 5) & 3) << 6);
        all[i].b = uint8_t((base.b & 0x7F) | (i & 0x80));
    }
    return all;
}

// From 64: green's top bit from bit 6 of the index, blue's from bit 7,
// the file's own entries losing both.
std::vector<rgb> widened_from_64(const std::vector<rgb>& first)
{
    std::vector<rgb> all(256);
    for (uint32_t i = 0; i < 256; ++i) {
        const rgb base = first.at(i & 63);
        all[i] = {base.r, uint8_t((base.g & 0x7F) | ((i & 0x40) != 0 ? 0x80 : 0)),
                  uint8_t((base.b & 0x7F) | (i & 0x80))};
    }
    return all;
}

// The add-on's palettes for a sprite that has none of its own.
std::vector<rgb> addon_default_palette(uint32_t bpp)
{
    switch (bpp) {
    case 1:
        return {{255, 255, 255}, {0, 0, 0}};
    case 2:
        return {{255, 255, 255}, {187, 187, 187}, {85, 85, 85}, {0, 0, 0}};
    case 4:
        return {{255, 255, 255}, {221, 221, 221}, {187, 187, 187}, {153, 153, 153},
                {119, 119, 119}, {85, 85, 85},    {51, 51, 51},    {0, 0, 0},
                {0, 68, 153},    {238, 238, 0},   {0, 204, 0},     {221, 0, 0},
                {238, 238, 187}, {85, 136, 0},    {255, 187, 0},   {0, 187, 255}};
    default: {
        std::vector<rgb> first(16);
        for (uint32_t i = 0; i < 16; ++i)
            first[i] = {uint8_t((i & 7) * 16), uint8_t((i & 3) * 16), uint8_t((i & 3) * 16 + (i & 8) * 8)};
        return widened_from_16(first);
    }
    }
}

// The colours RISC OS shows a sprite without a palette in: at 2 bits its
// four greys; at 8 bits an index holds, from bit 7 down, blue's top bit,
// green's top two, red's top bit, blue's second, red's second and the two
// low bits all three share, each 4-bit level n showing as n x 17. At 1
// and 4 bits they are the add-on's.
std::vector<rgb> riscos_default_palette(uint32_t bpp)
{
    if (bpp == 2) return {{255, 255, 255}, {187, 187, 187}, {119, 119, 119}, {0, 0, 0}};
    if (bpp != 8) return addon_default_palette(bpp);
    std::vector<rgb> all;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t low = i & 3, b7 = i >> 7 & 1, b6 = i >> 6 & 1, b5 = i >> 5 & 1, b4 = i >> 4 & 1,
                       b3 = i >> 3 & 1, b2 = i >> 2 & 1;
        all.push_back({uint8_t((b4 * 8 + b2 * 4 + low) * 17), uint8_t((b6 * 8 + b5 * 4 + low) * 17),
                       uint8_t((b7 * 8 + b3 * 4 + low) * 17)});
    }
    return all;
}

std::vector<rgb> shown_default_palette(host_kind kind, uint32_t bpp)
{
    switch (kind) {
    case host_kind::rgba:
        return riscos_default_palette(bpp);
    case host_kind::stream:
        return addon_default_palette(bpp);
    }
    return {};
}

// A file's palette: at 8 bits, 16 or 64 entries widened to 256.
std::vector<rgb> shown_palette(host_kind kind, uint32_t bpp, const std::vector<rgb>& file)
{
    switch (kind) {
    case host_kind::rgba:
    case host_kind::stream:
        if (bpp == 8 && file.size() == 16) return widened_from_16(file);
        if (bpp == 8 && file.size() == 64) return widened_from_64(file);
        return file;
    }
    return {};
}

// ---- The recipes.

// A sprite as values, before it is packed. Each row's first word starts
// with `lead` pixels that are not shown, as a sprite cut at its left
// edge keeps them.
struct picture {
    std::string file, label, name; // the file's name in the table, the row's label, the sprite's name
    uint32_t mode = 0, bpp = 0, width = 0, height = 0, lead = 0;
    std::vector<rgb> palette;     // the file's; empty: none
    std::vector<uint32_t> values; // width x height, row by row
    std::vector<bool> hidden;     // an old-format mask, at the image's depth; empty: none
};

sprite_recipe recipe_of(const picture& p)
{
    sprite_recipe s;
    s.name = p.name;
    s.mode = p.mode;
    const uint32_t row_pixels = p.lead + p.width, row_bits = row_pixels * p.bpp;
    s.width_words = (row_bits + 31) / 32 - 1;
    s.height_lines = p.height - 1;
    s.first_bit = p.lead * p.bpp;
    s.last_bit = (row_bits - 1) % 32;
    for (const rgb& c : p.palette) palette_entry(&s.palette, c.r, c.g, c.b);
    s.image.assign(words_of(s), 0);
    if (!p.hidden.empty()) s.mask.assign(words_of(s), 0);
    const uint32_t all_ones = p.bpp == 32 ? ~0u : (1u << p.bpp) - 1;
    std::vector<uint32_t> row(row_pixels, 0), mask(row_pixels, 0);
    for (uint32_t y = 0; y < p.height; ++y) {
        for (uint32_t x = 0; x < p.width; ++x) {
            const size_t at = size_t(y) * p.width + x;
            row[p.lead + x] = p.values.at(at);
            if (!p.hidden.empty()) mask[p.lead + x] = p.hidden.at(at) ? 0 : all_ones;
        }
        const size_t word = size_t(y) * (s.width_words + 1);
        pack_sprite_row(row.data(), row_pixels, p.bpp, &s.image[word]);
        if (!p.hidden.empty()) pack_sprite_row(mask.data(), row_pixels, p.bpp, &s.mask[word]);
    }
    return s;
}

bytes shown_of(const picture& p, host_kind kind)
{
    std::vector<rgb> colours;
    if (p.bpp <= 8)
        colours =
            p.palette.empty() ? shown_default_palette(kind, p.bpp) : shown_palette(kind, p.bpp, p.palette);
    bytes out;
    for (size_t i = 0; i < p.values.size(); ++i) {
        const rgb c = p.bpp > 8 ? shown_direct(kind, p.bpp, p.values[i]) : colours.at(p.values[i]);
        const bool hidden = !p.hidden.empty() && p.hidden[i];
        out.insert(out.end(), {c.r, c.g, c.b, shown_alpha(kind, hidden ? 0 : 255)});
    }
    return out;
}

// A row whose picture for each kind `shown` makes.
template <typename Shown>
case_row row_of(uint32_t sprite, const std::string& label, uint32_t width, uint32_t height,
                const Shown& shown)
{
    case_row row{sprite, label, width, height, {}};
    for (const host_kind kind : host_kinds) row.shown[size_t(kind)] = shown(kind);
    return row;
}

case_row row_of(const picture& p, uint32_t sprite)
{
    return row_of(sprite, p.label, p.width, p.height, [&p](host_kind kind) { return shown_of(p, kind); });
}

// A masked case's colours are its file's palette, which every kind shows
// as it stands, or of its 16 or 32 bits.
bytes shown_of(const mask_case& c, host_kind kind)
{
    bytes out;
    for (size_t i = 0; i < c.values.size(); ++i) {
        const uint8_t* given = &c.rgba[i * 4];
        const rgb k = c.bpp > 8 ? shown_direct(kind, c.bpp, c.values[i]) : rgb{given[0], given[1], given[2]};
        out.insert(out.end(), {k.r, k.g, k.b, shown_alpha(kind, given[3])});
    }
    return out;
}

case_row row_of(const mask_case& c, uint32_t sprite)
{
    return row_of(sprite, c.label, c.width, c.height, [&c](host_kind kind) { return shown_of(c, kind); });
}

// The depth of each numbered screen mode, 0 for the text modes, which
// have none: 0-28 as the add-on reads them, then those of RISC OS 3.5 on
// (800 x 600, 768 x 288, 896 x 352, 640 x 352, 640 x 200, 360 x 480,
// 320 x 480 and 320 x 240 screens).
constexpr uint32_t numbered_modes = 54;
constexpr uint32_t old_mode_bpp[numbered_modes] = {
    1, 2, 4, 0, 1, 2, 2, 0, 2, 4, 8, 2, 4, 8, 4, 8, 4, 4, 1, 2, 4, 8, 0, 1, 8, 1, 2, //
    4, 8, 1, 2, 4, 8, 1, 2, 4, 8, 1, 2, 4, 8, 1, 2, 4, 1, 2, 4, 8, 4, 8, 1, 2, 4, 8};

// An old screen mode without a palette: every colour of its depth, each
// row's first and last words partly used; masked, a pixel in five hidden.
picture old_mode(uint32_t mode, bool masked)
{
    picture p;
    p.mode = mode;
    p.bpp = old_mode_bpp[mode];
    const uint32_t per_word = 32 / p.bpp, colours = 1u << p.bpp;
    p.lead = 1;
    p.width = 3 * per_word - 2;
    p.height = std::max<uint32_t>(2, (colours + p.width - 1) / p.width);
    p.name = "mode" + std::to_string(mode) + (masked ? "m" : "");
    p.file = std::string(mode < 10 ? "mode-0" : "mode-") + std::to_string(mode) + (masked ? "-masked" : "");
    p.label = "mode " + std::to_string(mode) + ", " + std::to_string(p.bpp) + "bpp, default palette" +
              (masked ? ", masked" : "");
    for (uint32_t i = 0; i < p.width * p.height; ++i) {
        p.values.push_back(i % colours);
        if (masked) p.hidden.push_back(i % 5 == 2);
    }
    return p;
}

// Mode 28 with a palette of `entries` colours of its own: every pixel
// value, so that the widened entries show.
picture eight_bit_palette(uint32_t entries)
{
    picture p;
    p.mode = 28;
    p.bpp = 8;
    p.width = p.height = 16;
    p.name = "palette" + std::to_string(entries);
    p.file = "palette-" + std::to_string(entries);
    p.label = "mode 28, 8bpp, " + std::to_string(entries) + "-entry palette";
    // White first, whose widened entries the format gives as examples.
    p.palette.push_back({255, 255, 255});
    for (uint32_t i = 1; i < entries; ++i)
        p.palette.push_back({uint8_t(i * 71 + 5), uint8_t(i * 113 + 29), uint8_t(255 - i * 3)});
    for (uint32_t v = 0; v < 256; ++v) p.values.push_back(v);
    return p;
}

// A new-format sprite whose mask some program wrote at the image's depth,
// as old-format masks are: its size says so, and it shows as one.
picture image_depth_mask()
{
    picture p = eight_bit_palette(256);
    p.mode = new_format_mode(8, 90, 90, false);
    p.name = "deepmask";
    p.file = "type-4-image-depth-mask";
    p.label = "8bpp new format, a mask at the image's depth";
    for (uint32_t i = 0; i < 256; ++i) p.hidden.push_back(i % 3 == 0);
    return p;
}

// Red, green and blue each from nothing to full, and greys, at 16 bits
// (a row's first word half used) and 32; the bits above the colour set in
// some pixels, since they are not shown.
picture full_colour(uint32_t bpp)
{
    picture p;
    p.mode = new_format_mode(bpp, 90, 90, false);
    p.bpp = bpp;
    p.lead = bpp == 16 ? 1 : 0;
    p.width = 32;
    p.height = 4;
    p.name = "colours" + std::to_string(bpp);
    p.file = "colours-" + std::to_string(bpp) + "bpp";
    p.label = std::to_string(bpp) + "bpp, every level of each channel";
    for (uint32_t channel = 0; channel < 4; ++channel)
        for (uint32_t x = 0; x < p.width; ++x) {
            if (bpp == 16) {
                const uint32_t grey = x | x << 5 | x << 10;
                p.values.push_back(channel == 3 ? grey | (x % 2) << 15 : x << (5 * channel));
            } else {
                const uint32_t level = x * 8 + 7, grey = level * 0x010101u;
                p.values.push_back(channel == 3 ? grey | (x * 8) << 24 : level << (8 * channel));
            }
        }
    return p;
}

std::vector<picture> pictures()
{
    std::vector<picture> all;
    for (uint32_t mode = 0; mode < numbered_modes; ++mode)
        if (old_mode_bpp[mode] != 0) all.push_back(old_mode(mode, false));
    for (uint32_t mode : {0u, 8u, 12u, 28u, 31u, 36u, 47u, 53u}) all.push_back(old_mode(mode, true));
    for (uint32_t entries : {16u, 64u, 256u}) all.push_back(eight_bit_palette(entries));
    all.push_back(image_depth_mask());
    for (uint32_t bpp : {16u, 32u}) all.push_back(full_colour(bpp));
    return all;
}

// ---- Sprites of the types and mode words RISC OS 3.5 and 5 write.

// Bits a pixel of each sprite type, and of an RGB one its channels from
// the lowest bits up and the bits above them (transfer, or alpha with the
// alpha flag); 0 for the palette types.
struct type_layout {
    uint32_t type, bpp, bits[3], top;
};
constexpr type_layout type_layouts[] = {
    {1, 1, {0, 0, 0}, 0},   {2, 2, {0, 0, 0}, 0},   {3, 4, {0, 0, 0}, 0},  {4, 8, {0, 0, 0}, 0},
    {5, 16, {5, 5, 5}, 1},  {6, 32, {8, 8, 8}, 8},  {7, 32, {8, 8, 8}, 8}, {8, 24, {8, 8, 8}, 0},
    {10, 16, {5, 6, 5}, 0}, {16, 16, {4, 4, 4}, 4},
};

type_layout layout_of_type(uint32_t type)
{
    for (const type_layout& t : type_layouts)
        if (t.type == type) return t;
    throw std::logic_error("no sprite type " + std::to_string(type));
}

enum class typed_mask { none, one_bit, wide };

struct typed_picture {
    std::string file, label, name;
    uint32_t mode = 0, type = 0;
    bool riscos5 = false, rgb_order = false, alpha = false;
    typed_mask mask = typed_mask::none;
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> values; // width x height
    bytes mask_alpha;             // width x height: 0 or 255 for a one-bit mask
};

// RISC OS 5's word: &78000001 with the eigen factors in bits 4-7, the mode
// flags (bit 14 RGB order, bit 15 alpha) in 8-15, the type in 20-26 and
// bit 31 for an 8-bit alpha mask.
uint32_t riscos5_mode(uint32_t type, bool rgb_order, bool alpha, uint32_t x_eig, uint32_t y_eig, bool wide)
{
    return 0x78000001u | type << 20 | (rgb_order ? 1u << 14 : 0) | (alpha ? 1u << 15 : 0) | y_eig << 6 |
           x_eig << 4 | (wide ? 1u << 31 : 0);
}

std::string typed_words(const typed_picture& p)
{
    std::string words = p.riscos5 ? "RISC OS 5 type " : "RISC OS 3.5 type ";
    words += std::to_string(p.type);
    if (p.rgb_order) words += ", RGB order";
    if (p.alpha) words += ", alpha";
    if (p.mask == typed_mask::one_bit) words += ", one-bit mask";
    if (p.mask == typed_mask::wide) words += ", alpha mask";
    return words;
}

// Every level of each channel in a row of its own, then greys, then the
// top bits' every level over a grey; a mask hides or fades a pixel in
// seven.
typed_picture typed(uint32_t type, bool riscos5, bool rgb_order, bool alpha, typed_mask mask,
                    uint32_t x_eig = 1, uint32_t y_eig = 1)
{
    typed_picture p;
    const type_layout t = layout_of_type(type);
    p.type = type;
    p.riscos5 = riscos5;
    p.rgb_order = rgb_order;
    p.alpha = alpha;
    p.mask = mask;
    if (riscos5) {
        p.mode = riscos5_mode(type, rgb_order, alpha, x_eig, y_eig, mask == typed_mask::wide);
    } else {
        p.mode = mask == typed_mask::wide ? alpha_mode(type) : new_mode(type);
    }
    p.label = typed_words(p);
    p.name = (riscos5 ? "ro5t" : "t") + std::to_string(type) + (rgb_order ? "r" : "") + (alpha ? "a" : "") +
             (mask == typed_mask::one_bit ? "m"
              : mask == typed_mask::wide  ? "w"
                                          : "");
    p.file = std::string(riscos5 ? "riscos5-type-" : "type-") + std::to_string(type) +
             (rgb_order ? "-rgb" : "") + (alpha ? "-alpha" : "") +
             (mask == typed_mask::one_bit ? "-onebit-mask"
              : mask == typed_mask::wide  ? "-alpha-mask"
                                          : "");
    if (t.top == 0 && t.bits[0] == 0) {
        const uint32_t colours = 1u << t.bpp;
        p.width = 2 * (32 / t.bpp) + 3;
        p.height = std::max<uint32_t>(2, (colours + p.width - 1) / p.width);
        for (uint32_t i = 0; i < p.width * p.height; ++i) p.values.push_back(i % colours);
    } else {
        p.width = 31;
        p.height = 5;
        const auto level = [](uint32_t x, uint32_t bits) { return (x * ((1u << bits) - 1) + 15) / 31; };
        const uint32_t top_ones = (1u << t.top) - 1;
        for (uint32_t row = 0; row < p.height; ++row)
            for (uint32_t x = 0; x < p.width; ++x) {
                uint32_t value = 0, shift = 0;
                for (uint32_t c = 0; c < 3; ++c) {
                    const uint32_t l = row < 3    ? (row == c ? level(x, t.bits[c]) : 0)
                                       : row == 3 ? level(x, t.bits[c])
                                                  : level(19, t.bits[c]);
                    value |= l << shift;
                    shift += t.bits[c];
                }
                const uint32_t top = row == 4 ? level(x, t.top) : top_ones;
                if (t.top > 0) value |= top << shift;
                p.values.push_back(value);
            }
    }
    for (uint32_t i = 0; i < p.width * p.height; ++i) {
        const bool faded = i % 7 == 3;
        if (mask == typed_mask::one_bit) p.mask_alpha.push_back(faded ? 0 : 255);
        if (mask == typed_mask::wide) p.mask_alpha.push_back(faded ? uint8_t(i * 37 % 256) : 255);
    }
    return p;
}

sprite_recipe recipe_of(const typed_picture& p)
{
    const type_layout t = layout_of_type(p.type);
    sprite_recipe s;
    s.name = p.name;
    s.mode = p.mode;
    const uint32_t row_bits = p.width * t.bpp, row_words = (row_bits + 31) / 32;
    s.width_words = row_words - 1;
    s.height_lines = p.height - 1;
    s.first_bit = 0;
    s.last_bit = (row_bits - 1) % 32;
    // Pixels from the lowest bit of a row's first word up, across words.
    for (uint32_t y = 0; y < p.height; ++y) {
        bytes row(size_t(row_words) * 4, 0);
        for (uint32_t x = 0; x < p.width; ++x) {
            const uint64_t value = p.values.at(size_t(y) * p.width + x);
            for (uint32_t b = 0; b < t.bpp; ++b)
                if ((value >> b & 1) != 0) {
                    const size_t bit = size_t(x) * t.bpp + b;
                    row[bit / 8] = uint8_t(row[bit / 8] | 1u << (bit % 8));
                }
        }
        for (uint32_t w = 0; w < row_words; ++w)
            s.image.push_back(uint32_t(row[w * 4]) | uint32_t(row[w * 4 + 1]) << 8 |
                              uint32_t(row[w * 4 + 2]) << 16 | uint32_t(row[w * 4 + 3]) << 24);
    }
    if (p.mask == typed_mask::one_bit) {
        std::vector<bool> shown;
        for (const uint8_t a : p.mask_alpha) shown.push_back(a != 0);
        s.mask = one_bit_mask(p.width, p.height, shown);
    }
    if (p.mask == typed_mask::wide) s.mask = alpha_mask(p.width, p.height, p.mask_alpha);
    return s;
}

bytes shown_of(const typed_picture& p, host_kind kind)
{
    const type_layout t = layout_of_type(p.type);
    const std::vector<rgb> palette = t.bits[0] == 0 ? shown_default_palette(kind, t.bpp) : std::vector<rgb>{};
    // What the add-on reads itself, the raw stream shows as it does: a
    // 16-bit pixel of type 5 widened by a shift.
    const bool addon_own = kind == host_kind::stream && p.type == 5 && !p.rgb_order && !p.alpha;
    bytes out;
    for (size_t i = 0; i < p.values.size(); ++i) {
        const uint32_t v = p.values[i];
        rgb c{};
        uint32_t own_alpha = 255;
        if (!palette.empty()) {
            c = palette.at(v);
        } else {
            uint32_t level[3], shift = 0;
            uint8_t shown[3];
            for (uint32_t k = 0; k < 3; ++k) {
                level[k] = v >> shift & ((1u << t.bits[k]) - 1);
                shown[k] = addon_own ? uint8_t(level[k] << 3) : spread(level[k], t.bits[k]);
                shift += t.bits[k];
            }
            // RGB order: red in the highest colour bits. CMYK has no order.
            const bool swapped = p.rgb_order && p.type != 7;
            c = {swapped ? shown[2] : shown[0], shown[1], swapped ? shown[0] : shown[2]};
            if (p.alpha && t.top > 0 && p.type != 7) own_alpha = spread(v >> shift, t.top);
        }
        const uint32_t mask = p.mask_alpha.empty() ? 255 : p.mask_alpha[i];
        const uint8_t alpha = uint8_t((mask * own_alpha + 127) / 255);
        out.insert(out.end(), {c.r, c.g, c.b, shown_alpha(kind, alpha)});
    }
    return out;
}

case_row row_of(const typed_picture& p, uint32_t sprite)
{
    return row_of(sprite, p.label, p.width, p.height, [&p](host_kind kind) { return shown_of(p, kind); });
}

std::vector<typed_picture> typed_pictures()
{
    constexpr typed_mask none = typed_mask::none, one_bit = typed_mask::one_bit, wide = typed_mask::wide;
    std::vector<typed_picture> all;
    // RISC OS 5 words: the palette types at every eigen factor; each RGB
    // type plain, in RGB order, with alpha and with both; masks of both kinds.
    for (uint32_t type = 1; type <= 4; ++type)
        all.push_back(typed(type, true, false, false, none, type - 1, 4 - type));
    all.push_back(typed(2, true, false, false, one_bit));
    all.push_back(typed(3, true, false, false, wide));
    for (const uint32_t type : {5u, 6u, 16u})
        for (const bool rgb_order : {false, true})
            for (const bool alpha : {false, true}) all.push_back(typed(type, true, rgb_order, alpha, none));
    all.push_back(typed(6, true, true, true, wide, 2, 2));
    all.push_back(typed(16, true, false, true, one_bit, 0, 0));
    all.push_back(typed(5, true, false, false, one_bit));
    // CMYK reads as 32 bits whatever the flags.
    all.push_back(typed(7, true, false, false, none));
    all.push_back(typed(7, true, true, true, none));
    for (const uint32_t type : {8u, 10u})
        for (const bool rgb_order : {false, true})
            all.push_back(typed(type, true, rgb_order, false, none, 1, 2));
    all.push_back(typed(8, true, false, false, one_bit));
    // No top bits to be alpha: the flag changes nothing.
    all.push_back(typed(10, true, false, true, wide, 3, 3));
    // RISC OS 3.5 words of types 8 and 10.
    for (const uint32_t type : {8u, 10u})
        for (const typed_mask mask : {none, one_bit, wide})
            all.push_back(typed(type, false, false, false, mask));
    return all;
}

bytes text(const std::string& s)
{
    return bytes(s.begin(), s.end());
}

bytes pam_of(const case_row& row, host_kind kind)
{
    bytes out = text("P7\nWIDTH " + std::to_string(row.width) + "\nHEIGHT " + std::to_string(row.height) +
                     "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
    const bytes& pixels = row.shown[size_t(kind)];
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

} // namespace

const char* column_of(host_kind kind)
{
    constexpr const char* columns[host_kind_count] = {"rgba", "stream"};
    return columns[size_t(kind)];
}

uint8_t shown_alpha(host_kind kind, uint8_t alpha)
{
    switch (kind) {
    case host_kind::rgba:
        return alpha;
    case host_kind::stream:
        return alpha == 0 ? 0 : 255;
    }
    return alpha;
}

namespace {

// Each case first in a file of its own, for the hosts that read only a
// file's first sprite, and the file of all of them, as an application's
// sprite file holds its icons.
template <class Case, class RecipeOf, class FileOf>
case_file each_and_all(const char* all_name, const std::vector<Case>& cases, RecipeOf recipe_of_case,
                       FileOf file_of_case, std::vector<case_file>* files)
{
    case_file all{all_name, {}, {}};
    std::vector<sprite_recipe> recipes;
    for (const Case& c : cases) {
        const sprite_recipe recipe = recipe_of_case(c);
        files->push_back({file_of_case(c), build_sprite(recipe), {row_of(c, 0)}});
        all.rows.push_back(row_of(c, uint32_t(recipes.size())));
        recipes.push_back(recipe);
    }
    all.data = build_sprite_file(recipes);
    return all;
}

} // namespace

std::vector<case_file> case_files()
{
    std::vector<case_file> files;
    case_file all_masks = each_and_all(
        "masks.spr", mask_cases(), [](const mask_case& c) { return c.recipe; },
        [](const mask_case& c) { return "mask-" + file_name_of(c) + ".spr"; }, &files);
    case_file all_modes = each_and_all(
        "modes.spr", pictures(), [](const picture& p) { return recipe_of(p); },
        [](const picture& p) { return p.file + ".spr"; }, &files);
    case_file all_types = each_and_all(
        "types.spr", typed_pictures(), [](const typed_picture& p) { return recipe_of(p); },
        [](const typed_picture& p) { return p.file + ".spr"; }, &files);
    files.push_back(std::move(all_masks));
    files.push_back(std::move(all_modes));
    files.push_back(std::move(all_types));
    return files;
}

std::map<std::string, bytes> read_table()
{
    std::map<std::string, bytes> out;
    // One PAM for each picture: a row that shows what another does names
    // that one's.
    std::map<bytes, std::string> pam_names;
    std::string tsv = "file\tsprite";
    for (const host_kind kind : host_kinds) tsv += std::string("\t") + column_of(kind);
    tsv += "\tlabel\n";
    for (const case_file& f : case_files()) {
        if (!out.emplace(f.name, f.data).second) throw std::logic_error("two files named " + f.name);
        const std::string base = f.name.substr(0, f.name.rfind('.'));
        for (const case_row& row : f.rows) {
            tsv += f.name + "\t" + std::to_string(row.sprite);
            for (const host_kind kind : host_kinds) {
                const bytes pam = pam_of(row, kind);
                std::string name = base + "-" + std::to_string(row.sprite) +
                                   (kind == host_kind::rgba ? "" : std::string("-") + column_of(kind)) +
                                   ".pam";
                const auto [named, fresh] = pam_names.emplace(pam, name);
                if (fresh && !out.emplace(name, pam).second)
                    throw std::logic_error("two files named " + name);
                tsv += "\t" + named->second;
            }
            tsv += "\t" + row.label + "\n";
        }
    }
    out.emplace("cases.tsv", text(tsv));
    return out;
}
