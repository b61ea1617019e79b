// SPDX-License-Identifier: MIT
#include "sprite_builder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "FileWords.h"
#include "ModeWord.h"
#include "SpriteMask.h"
#include "SpritePalettes.h"

namespace {

// A word appended as the file holds it.
void put32(bytes* out, uint32_t v)
{
    unsigned char word[FILE_WORD_BYTES];
    put_le32(word, v);
    out->insert(out->end(), word, word + sizeof word);
}

void append_be32(bytes* out, uint32_t v)
{
    unsigned char word[FILE_WORD_BYTES];
    put_be32(word, v);
    out->insert(out->end(), word, word + sizeof word);
}

void put_be_float(bytes* out, float f)
{
    // The float's bits are copied unchanged into a word, as a pointer cast would break the
    // aliasing rules. 7.0 becomes 0x40E00000.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    append_be32(out, bits);
}

} // namespace

bytes build_bitmap_stream(uint32_t width, uint32_t height, uint32_t row_bytes, uint32_t space,
                          const bytes& pixels)
{
    bytes out;
    append_be32(&out, 0x62697473);
    put_be_float(&out, 0);
    put_be_float(&out, 0);
    // The right and bottom edges are inclusive: a width of 8 is written as 7.0. Subtracting after
    // the conversion makes a width of 0 give -1 instead of wrapping round.
    put_be_float(&out, float(width) - 1);
    put_be_float(&out, float(height) - 1);
    append_be32(&out, row_bytes);
    append_be32(&out, space);
    // The stated length comes from the arguments, not from pixels.size(), so the caller must pass
    // row_bytes x height bytes for the two to agree. The product is taken in 32 bits.
    append_be32(&out, row_bytes * height);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

void palette_entry(bytes* palette, uint8_t red, uint8_t green, uint8_t blue)
{
    const uint32_t w = palette_word_of({red, green, blue});
    put32(palette, w);
    put32(palette, w);
}

uint32_t new_mode(uint32_t type)
{
    return new_format_word(type, 90, 90, false);
}

uint32_t alpha_mode(uint32_t type)
{
    return new_format_word(type, 90, 90, true);
}

std::vector<uint32_t> one_bit_mask(uint32_t width, uint32_t height, const std::vector<bool>& shown)
{
    // Rows start on a word boundary: at width 33 a row takes two words, and pixel 32 of row 1 is
    // bit 0 of word 3. Padding bits stay 0. A `shown` with too few entries makes at() throw; extra
    // ones are ignored.
    const uint32_t row_words = uint32_t(mask_row_words(mask_kind::one_bit, width));
    std::vector<uint32_t> words(size_t(row_words) * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (shown.at(size_t(y) * width + x)) words[size_t(y) * row_words + x / 32] |= 1u << (x % 32);
    return words;
}

std::vector<uint32_t> alpha_mask(uint32_t width, uint32_t height, const bytes& alpha)
{
    // Four pixels share a word, the leftmost in the low byte: x = 5 lands in bits 8-15 of the
    // row's second word. The cast to uint32_t keeps the shift unsigned when a byte of 128 or more
    // goes to the top.
    const uint32_t row_words = uint32_t(mask_row_words(mask_kind::alpha, width));
    std::vector<uint32_t> words(size_t(row_words) * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            words[size_t(y) * row_words + x / 4] |= uint32_t(alpha.at(size_t(y) * width + x))
                                                    << (8 * (x % 4));
    return words;
}

uint32_t words_of(const sprite_recipe& recipe)
{
    // Both fields hold one less than the count, so width_words 0 and height_lines 1 give 1 x 2 = 2
    // words.
    return (recipe.width_words + 1) * (recipe.height_lines + 1);
}

bytes build_sprite_body(const sprite_recipe& recipe)
{
    std::vector<uint32_t> image = recipe.image;
    // An empty image means the default, so a recipe that wants less data than its header states
    // must give at least one word.
    if (image.empty()) image.assign(words_of(recipe), 0);
    const uint32_t palette_bytes = uint32_t(recipe.palette.size());
    // Offsets count from the sprite's own first byte. Setting one changes only the header field;
    // the data is still laid out as palette, image, mask.
    const uint32_t image_offset = recipe.image_offset.value_or(44 + palette_bytes);
    const uint32_t mask_offset = recipe.mask_offset.value_or(
        recipe.mask.empty() ? image_offset : image_offset + 4 * uint32_t(image.size()));
    // Measured from the data really appended, not from the header's width and height, which may
    // disagree with it.
    const uint32_t size = 44 + palette_bytes + 4 * uint32_t(image.size() + recipe.mask.size());
    bytes out;
    put32(&out, recipe.next_offset.value_or(size));
    // Shorter names are padded with zeros; one of 12 characters or more fills the field with no
    // terminator.
    char name[12] = {};
    std::memcpy(name, recipe.name.data(), std::min(recipe.name.size(), sizeof name));
    out.insert(out.end(), name, name + sizeof name);
    // This order is the file's layout. These seven words, with next_offset and the name, make up
    // the 44 bytes used above.
    for (uint32_t v : {recipe.width_words, recipe.height_lines, recipe.first_bit, recipe.last_bit,
                       image_offset, mask_offset, recipe.mode})
        put32(&out, v);
    out.insert(out.end(), recipe.palette.begin(), recipe.palette.end());
    for (uint32_t w : image) put32(&out, w);
    for (uint32_t w : recipe.mask) put32(&out, w);
    return out;
}

bytes build_sprite(const sprite_recipe& recipe)
{
    const bytes body = build_sprite_body(recipe);
    bytes out;
    put32(&out, recipe.sprite_count);
    put32(&out, recipe.first_offset);
    // File offsets run 4 ahead of byte positions: the sprite follows a 12-byte header yet is at
    // offset 16. A 52-byte sprite gives 68 in a 64-byte file. The trailer is not counted.
    put32(&out, recipe.free_offset.value_or(16 + uint32_t(body.size())));
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), recipe.trailer.begin(), recipe.trailer.end());
    return out;
}

bytes build_sprite_file(const std::vector<sprite_recipe>& sprites)
{
    bytes all;
    // Only the bodies are used: each recipe's sprite_count, first_offset, free_offset and trailer
    // are ignored. An empty list gives just the header, with count 0 and both offsets 16.
    for (const sprite_recipe& s : sprites) {
        const bytes body = build_sprite_body(s);
        all.insert(all.end(), body.begin(), body.end());
    }
    bytes out;
    put32(&out, uint32_t(sprites.size()));
    put32(&out, 16);
    put32(&out, 16 + uint32_t(all.size()));
    out.insert(out.end(), all.begin(), all.end());
    return out;
}

void write_file(const std::string& path, const bytes& data)
{
    // Binary mode keeps newline bytes in the data from being translated. If the open fails, the
    // write does nothing and the check after it throws.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // Stream-buffer iterators take each byte as it is, whitespace included; an empty file gives an
    // empty vector.
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
