// SPDX-License-Identifier: MIT
#include "sprite_writer.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <new>

#include "diagnosis.h"
#include "sprite_file.h"

namespace {

// Lays out one sprite as bytes: its header, palette, image rows and mask rows, in that order.
// write_sprite sizes the whole with sprite_size_of, fills a zeroed buffer of that size and packs
// both planes through put_plane and pack_sprite_row. Rows are whole 32-bit words with the first
// pixel in the lowest bits, stored little-endian. The name functions check and lower the case of a
// name beforehand; write_sprite itself checks just its length.
constexpr uint32 word_bits = 32, word_bytes = 4;
constexpr uint32 mode_type_shift = 27, mode_y_dpi_shift = 14, mode_x_dpi_shift = 1;
constexpr uint32 mode_new_format = 1, mode_alpha_mask = 1u << 31;
constexpr uint32 alpha_bits = 8, one_bit = 1;

uint32 type_of_depth(uint32 bpp)
{
    switch (bpp) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    case 8:
        return 4;
    case 16:
        return 5;
    default:
        return 6;
    }
}

uint64 row_words(uint64 width, uint32 bpp)
{
    // Rounds up to whole words: 34 pixels at 4 bits are 136 bits, so 5 words. The 64-bit width
    // keeps the product from overflowing.
    return (width * bpp + word_bits - 1) / word_bits;
}

uint32 mask_bpp(sprite_mask mask, uint32 image_bpp)
{
    switch (mask) {
    case sprite_mask::one_bit:
        return one_bit;
    case sprite_mask::alpha:
        return alpha_bits;
    // A same-depth mask. sprite_mask::none would land here too, so callers test for it first.
    default:
        return image_bpp;
    }
}

void put_le32(unsigned char* p, uint32 v)
{
    for (uint32 i = 0; i < word_bytes; ++i) p[i] = uint8(v >> (8 * i));
}

// Writes width x height values of `bpp` bits from `value(i)` as rows of
// whole words, a word at a time so that nothing beside the output grows
// with the width.
template <typename Value>
void put_plane(unsigned char* out, uint32 width, uint32 height, uint32 bpp, Value value)
{
    // Needs a depth that divides 32, so that no value straddles two words. At 1 bit a word holds
    // 32 values, the most the array must take.
    const uint32 per_word = word_bits / bpp;
    uint32 values[word_bits];
    for (uint32 y = 0; y < height; ++y)
        for (uint64 x = 0; x < width; x += per_word) {
            // The last word of a row may be partly filled; its other bits stay 0 and the next row
            // starts on a new word.
            const uint32 n = uint32(std::min<uint64>(per_word, width - x));
            for (uint32 k = 0; k < n; ++k) values[k] = value(size_t(y) * width + size_t(x) + k);
            uint32 word;
            pack_sprite_row(values, n, bpp, &word);
            put_le32(out, word), out += word_bytes;
        }
}

} // namespace

void pack_sprite_row(const uint32* values, uint32 width, uint32 bpp, uint32* words)
{
    // Shifting a 32-bit value by 32 is undefined, so the full word has its own case.
    const uint32 field = bpp == word_bits ? 0xFFFFFFFFu : (1u << bpp) - 1;
    // Cleared first because the loop only sets bits. `words` must have room for row_words(width,
    // bpp).
    std::fill_n(words, size_t(row_words(width, bpp)), 0u);
    for (uint32 x = 0; x < width; ++x) {
        const uint64 bit = uint64(x) * bpp;
        // At 4 bits, pixel 9 starts at bit 36: word 1, shifted by 4. The mask keeps an oversized
        // value out of its neighbours.
        words[size_t(bit / word_bits)] |= (values[x] & field) << (bit % word_bits);
    }
}

uint32 new_format_mode(uint32 bpp, uint32 x_dpi, uint32 y_dpi, bool alpha)
{
    // 4 bits at 90 x 90 dpi without alpha gives 0x181680B5: type 3 from bit 27, 90 from bit 14, 90
    // from bit 1, and bit 0 set.
    return (alpha ? mode_alpha_mask : 0) | type_of_depth(bpp) << mode_type_shift |
           (y_dpi & max_sprite_dpi) << mode_y_dpi_shift | (x_dpi & max_sprite_dpi) << mode_x_dpi_shift |
           mode_new_format;
}

namespace {

// `bytes` as a sprite name: 1 to 12 of them, in lower case, no control
// character or space, from 0x80 on only with `latin1`; `shown` is the name
// as the caller gave it, for `why`.
bool checked_name(const std::string& bytes, const std::string& shown, bool latin1, std::string* name,
                  std::string* why)
{
    if (bytes.empty()) {
        *why = "a sprite name cannot be empty";
        return false;
    }
    // Counts the bytes that will be stored, which may differ from the length of the name as given.
    if (bytes.size() > sprite_name_chars) {
        *why = "a sprite name holds at most " + std::to_string(sprite_name_chars) + " characters, '" + shown +
               "' has " + std::to_string(bytes.size());
        return false;
    }
    constexpr unsigned char no_break_space = 0xA0;
    std::string out = bytes;
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Names end at a control character and tools split them at
        // spaces; beyond ASCII, only a name given as text says which
        // character a byte stands for.
        if (u <= ' ' || u == 127 || u == no_break_space || (u > 127 && !latin1)) {
            *why = latin1 ? "a sprite name holds only printable characters other than spaces"
                          : "a sprite name holds only printable ASCII characters other than space";
            return false;
        }
        c = char(std::tolower(u));
    }
    *name = out;
    return true;
}

} // namespace

bool sprite_name_of(const std::string& wanted, std::string* name, std::string* why)
{
    return checked_name(wanted, wanted, false, name, why);
}

bool sprite_name_of_text(const std::string& text, std::string* name, std::string* why)
{
    // Converted before the check, so the length limit applies to Latin-1 characters. `name` is set
    // only on success.
    std::string bytes;
    if (!riscos_latin1_of(text, &bytes)) {
        *why = "a sprite name holds only characters of RISC OS Latin-1";
        return false;
    }
    return checked_name(bytes, text, true, name, why);
}

bool same_sprite_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    // The casts matter: tolower is undefined for negative char values, which bytes beyond ASCII
    // can be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

uint64 sprite_size_of(uint64 width, uint64 height, uint32 bpp, uint32 palette_entries, sprite_mask mask)
{
    // 34 x 17 pixels at 4 bits take 5 words a row, 340 bytes; a one-bit mask adds 2 words a row,
    // 136 bytes.
    const uint64 image = row_words(width, bpp) * word_bytes * height;
    const uint64 mask_bytes =
        mask == sprite_mask::none ? 0 : row_words(width, mask_bpp(mask, bpp)) * word_bytes * height;
    return SPRITE_PALETTE_OFFSET + uint64(palette_entries) * PALETTE_ENTRY_BYTES + image + mask_bytes;
}

bool write_sprite(const sprite_image& s, std::vector<unsigned char>* out, std::string* why)
{
    const size_t pixels = size_t(s.width) * s.height;
    // The planes below index the vectors without checks, so their lengths must match the size
    // exactly. The width must not be 0 for the last-bit sum either.
    if (s.width == 0 || s.height == 0 || s.pixels.size() != pixels ||
        (s.mask != sprite_mask::none && s.mask_values.size() != pixels) || s.name.size() > SPRITE_NAME_SIZE ||
        s.palette.size() > PALETTE_SIZE) {
        *why = "the sprite is not whole";
        return false;
    }
    const uint64 size = sprite_size_of(s.width, s.height, s.bpp, uint32(s.palette.size()), s.mask);
    // The narrowing of sizes and offsets to 32 bits below relies on this limit.
    if (size > max_sprite_bytes) {
        *why = std::to_string(s.width) + " x " + std::to_string(s.height) + " pixels at " +
               std::to_string(s.bpp) + " bits would take " + std::to_string(size) +
               " bytes, more than a sprite file's 32-bit offsets reach";
        return false;
    }
    try {
        // The zeros also pad a name shorter than its field.
        out->assign(size_t(size), 0);
    } catch (const std::bad_alloc&) {
        *why = no_memory_text;
        return false;
    }
    const uint32 palette_bytes = uint32(s.palette.size()) * PALETTE_ENTRY_BYTES;
    const uint32 image_offset = SPRITE_PALETTE_OFFSET + palette_bytes;
    const uint64 image_bytes = row_words(s.width, s.bpp) * word_bytes * s.height;
    // A mask offset equal to the image offset marks a sprite without a mask.
    const uint32 mask_offset =
        s.mask == sprite_mask::none ? image_offset : uint32(image_offset + image_bytes);
    // The last bit used in a row's final word: 136 bits end at bit 7 of the fifth word.
    const uint32 bits = uint32((uint64(s.width) * s.bpp - 1) % word_bits);
    unsigned char* p = out->data();
    // next_offset, then the name and the fields from width_words on, as
    // they stand in the file's own header.
    constexpr size_t sprite_at = offsetof(spr_hdr, next_offset);
    put_le32(p, uint32(size));
    std::memcpy(p + SPRITE_NAME_OFFSET, s.name.data(), s.name.size());
    // In header order; the word count and height are stored less one, and the 0 is the first bit
    // used.
    const uint32 fields[] = {
        uint32(row_words(s.width, s.bpp) - 1), s.height - 1, 0, bits, image_offset, mask_offset, s.mode};
    // spr_hdr begins with the file header, which `p` lacks, so its offsets are taken from
    // next_offset. After the fields, `at` stands where the palette begins.
    size_t at = offsetof(spr_hdr, width_words) - sprite_at;
    for (uint32 f : fields) put_le32(p + at, f), at += word_bytes;
    // Each colour twice, as RISC OS writes it: the second word would be
    // the flashing colour.
    for (uint32 colour : s.palette) {
        put_le32(p + at, colour), put_le32(p + at + word_bytes, colour);
        at += PALETTE_ENTRY_BYTES;
    }
    put_plane(p + image_offset, s.width, s.height, s.bpp, [&](size_t i) { return s.pixels[i]; });
    if (s.mask == sprite_mask::none) return true;
    const uint32 mbpp = mask_bpp(s.mask, s.bpp);
    // All bits of the mask's depth set: 1 at one bit, 15 at four.
    const uint32 opaque = mbpp == word_bits ? 0xFFFFFFFFu : (1u << mbpp) - 1;
    // The return type is spelled out because the two returns differ in type.
    put_plane(p + mask_offset, s.width, s.height, mbpp, [&](size_t i) -> uint32 {
        const uint8 m = s.mask_values[i];
        if (s.mask == sprite_mask::alpha) return m;
        return m != 0 ? opaque : 0;
    });
    return true;
}
