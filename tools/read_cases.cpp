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
// where the kinds may differ. Today every host shows the colours the
// add-on gives.

// A five-bit channel of a 16-bit pixel, widened by a shift: 31 is 248.
uint8_t shown_level(host_kind kind, uint32_t level)
{
    switch (kind) {
    case host_kind::rgba:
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

std::vector<rgb> shown_default_palette(host_kind kind, uint32_t bpp)
{
    switch (kind) {
    case host_kind::rgba:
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

// The depth of each old screen mode, 0 for the text modes, which have none.
constexpr uint32_t old_mode_bpp[29] = {1, 2, 4, 0, 1, 2, 2, 0, 2, 4, 8, 2, 4, 8, 4,
                                       8, 4, 4, 1, 2, 4, 8, 0, 1, 8, 1, 2, 4, 8};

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
    for (uint32_t mode = 0; mode < 29; ++mode)
        if (old_mode_bpp[mode] != 0) all.push_back(old_mode(mode, false));
    for (uint32_t mode : {0u, 8u, 12u, 28u}) all.push_back(old_mode(mode, true));
    for (uint32_t entries : {16u, 64u, 256u}) all.push_back(eight_bit_palette(entries));
    all.push_back(image_depth_mask());
    for (uint32_t bpp : {16u, 32u}) all.push_back(full_colour(bpp));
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

std::vector<case_file> case_files()
{
    std::vector<case_file> files;
    // Each sprite first in a file of its own, for the hosts that read only
    // a file's first sprite; then all of a kind in one file, as an
    // application's sprite file holds its icons.
    const std::vector<mask_case> masks = mask_cases();
    case_file all_masks{"masks.spr", {}, {}};
    std::vector<sprite_recipe> mask_recipes;
    for (const mask_case& c : masks) {
        files.push_back({"mask-" + file_name_of(c) + ".spr", build_sprite(c.recipe), {row_of(c, 0)}});
        all_masks.rows.push_back(row_of(c, uint32_t(mask_recipes.size())));
        mask_recipes.push_back(c.recipe);
    }
    all_masks.data = build_sprite_file(mask_recipes);

    case_file all_modes{"modes.spr", {}, {}};
    std::vector<sprite_recipe> recipes;
    for (const picture& p : pictures()) {
        const sprite_recipe recipe = recipe_of(p);
        files.push_back({p.file + ".spr", build_sprite(recipe), {row_of(p, 0)}});
        all_modes.rows.push_back(row_of(p, uint32_t(recipes.size())));
        recipes.push_back(recipe);
    }
    all_modes.data = build_sprite_file(recipes);
    files.push_back(std::move(all_masks));
    files.push_back(std::move(all_modes));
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
