// SPDX-License-Identifier: MIT
// Builds sprite files for tests from a record of header fields, palette,
// image and mask words.
#ifndef TESTS_SPRITE_BUILDER_H
#define TESTS_SPRITE_BUILDER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

typedef std::vector<unsigned char> bytes;

struct sprite_recipe {
    uint32_t sprite_count = 1;
    uint32_t first_offset = 16;
    std::optional<uint32_t> free_offset; // default: just after the sprite
    std::optional<uint32_t> next_offset; // default: the sprite's true size
    std::string name = "sprite";
    uint32_t width_words = 0;
    uint32_t height_lines = 0;
    uint32_t first_bit = 0;
    uint32_t last_bit = 31;
    std::optional<uint32_t> image_offset; // default: 44 + palette bytes
    std::optional<uint32_t> mask_offset;  // default: after the image, or the image with no mask
    uint32_t mode = 0;
    bytes palette;               // raw palette bytes, see palette_entry
    std::vector<uint32_t> image; // default: zero words of the right count
    std::vector<uint32_t> mask;  // empty: no mask
    bytes trailer;               // appended after the sprite
};

// Appends one palette entry: the colour word twice.
void palette_entry(bytes* palette, uint8_t red, uint8_t green, uint8_t blue);

// New-format mode word of sprite type `type` at 90 dpi.
uint32_t new_mode(uint32_t type);

// The same word with bit 31 set: the sprite's mask is 8-bit alpha.
uint32_t alpha_mode(uint32_t type);

uint32_t words_of(const sprite_recipe& recipe);

// The mask words of a new-format sprite, `width` x `height` pixels: one bit
// a pixel, set where `shown` (row by row) says the pixel shows, from bit 0
// up; each row padded to whole words.
std::vector<uint32_t> one_bit_mask(uint32_t width, uint32_t height, const std::vector<bool>& shown);

// Its alpha mask: one byte a pixel, `alpha` row by row, each row padded to
// whole words.
std::vector<uint32_t> alpha_mask(uint32_t width, uint32_t height, const bytes& alpha);

// The file: file header and one sprite.
bytes build_sprite(const sprite_recipe& recipe);

// Only the sprite, from its next_offset field on, for building files of several sprites.
bytes build_sprite_body(const sprite_recipe& recipe);

// A sprite file of several sprites: count, first offset 16, free offset
// after the last.
bytes build_sprite_file(const std::vector<sprite_recipe>& sprites);

// A bitmap stream: the 32-byte big-endian header for width x height pixels
// with the given row length and colour space, then `pixels` as they are.
bytes build_bitmap_stream(uint32_t width, uint32_t height, uint32_t row_bytes, uint32_t space,
                          const bytes& pixels);

void write_file(const std::string& path, const bytes& data);
bytes read_file(const std::string& path);

#endif
