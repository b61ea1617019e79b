// SPDX-License-Identifier: MIT
#include "sprite_indices.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "FileWords.h"
#include "ModeWord.h"
#include "SpriteLayout.h"
#include "SpritePalettes.h"
#include "SpriteTypes.h"
#include "rgba_rows.h"
#include "sprite_extent.h"
#include "sprite_file.h"

namespace {

// Recovers palette numbers and their colours from an add-on that gives out colours only.
// IndexCodedIO shows the add-on the sprite's own image under a made-up palette in which entry k
// has red k, so translate_indices reads each pixel's number back from the red channel. For the
// colours, colours_of_numbers builds a one-row sprite holding every number once, under the real
// palette, and reads off what the add-on shows. indexed_pixels_of runs both on a sprite held in
// memory. It all rests on depth_of_sprite giving 1 to 8 bits a pixel; anything deeper has no
// numbers to recover.
constexpr uint64 word_bytes = 4;
constexpr uint32 most_indexed_bits = 8;
constexpr size_t rgba = 4, red = 0, green = 1, blue = 2;

// The file header and sprite header of a one-sprite file of `size` bytes
// of sprite: `h`'s fields, its image after `palette` bytes, no mask.
void put_header(const spr_hdr& h, uint32 palette, uint32 size, unsigned char* out)
{
    one_sprite_file_header(size, out);
    put_le32(out + offsetof(spr_hdr, next_offset), size);
    std::memcpy(out + offsetof(spr_hdr, sprite_name), h.sprite_name, sizeof h.sprite_name);
    put_le32(out + offsetof(spr_hdr, width_words), h.width_words);
    put_le32(out + offsetof(spr_hdr, height_lines), h.height_lines);
    put_le32(out + offsetof(spr_hdr, first_bit), h.first_bit);
    put_le32(out + offsetof(spr_hdr, last_bit), h.last_bit);
    put_le32(out + offsetof(spr_hdr, image_offset), SPRITE_PALETTE_OFFSET + palette);
    put_le32(out + offsetof(spr_hdr, mask_offset), SPRITE_PALETTE_OFFSET + palette);
    put_le32(out + offsetof(spr_hdr, mode), h.mode & ~MODE_ALPHA_FLAG);
}

} // namespace

// Bits a pixel, first from depth_of_mode and then from the wider reading of the mode word; -1 when
// neither knows it, which the callers' range tests turn away.
int32 depth_of_sprite(const spr_hdr& header)
{
    const int32 depth = depth_of_mode(header.mode & ~MODE_ALPHA_FLAG);
    if (depth > 0) return depth;
    // The words hosts read beside the add-on's: numbered modes past 28,
    // RISC OS 5's and the new types.
    word_reading word;
    if (read_mode_word(header.mode, &word).which != rule::none) return -1;
    return int32(word.pixels.bpp);
}

result has_colour_numbers(const spr_hdr& h, const std::string& name)
{
    const int32 depth = depth_of_sprite(h);
    if (depth >= 1 && uint32(depth) <= most_indexed_bits) return {};
    return fail(outcome::unsupported, name,
                std::to_string(depth) + " bits a pixel carry their colours, not palette indices");
}

// An early return leaves fFits unset, which translate_indices tells as too large; it has turned
// away wrong depths before.
IndexCodedIO::IndexCodedIO(BPositionIO& base, const spr_hdr& h) : fBase(base)
{
    const int32 depth = depth_of_sprite(h);
    if (depth < 1 || uint32(depth) > most_indexed_bits) return;
    const uint32 entries = 1u << depth;
    const uint32 palette = entries * PALETTE_ENTRY_BYTES;
    // For 4 bits a pixel, 10 words a row and height_lines 31, the palette takes 16 * 8 = 128 bytes
    // and the plane 10 * 32 * 4 = 1280. Widening before adding one keeps the largest height_lines
    // from wrapping to 0.
    const uint64 plane = row_words_of(h) * (uint64(h.height_lines) + 1) * word_bytes;
    const uint64 size = SPRITE_PALETTE_OFFSET + palette + plane;
    // The offset to the sprite's end is a 32-bit field, so a longer sprite could not be described.
    if (size > UINT32_MAX) return;
    fHead.assign(SPRITE_HEADER_SIZE + palette, 0);
    put_header(h, palette, uint32(size), fHead.data());
    // Entry 5 becomes red 5 with green and blue 0, which translate_indices reads back as number 5.
    for (uint32 k = 0; k < entries; ++k) {
        // Both words of an entry: red in bits 8-15.
        unsigned char* entry = fHead.data() + SPRITE_HEADER_SIZE + k * PALETTE_ENTRY_BYTES;
        put_le32(entry, palette_word_of({uint8(k), 0, 0}));
        put_le32(entry + word_bytes, palette_word_of({uint8(k), 0, 0}));
    }
    // The body's offset 0 is the first image byte in the base, so a palette before it is passed
    // over.
    fImageAt = SPRITE_START + uint64(h.image_offset);
    // The view keeps this pointer, so fHead must not be resized afterwards.
    SetBytes(fHead.data(), fHead.size(), SPRITE_START + size);
    fFits = true;
}

ssize_t IndexCodedIO::ReadBody(uint64 offset, void* buffer, size_t size)
{
    return fBase.ReadAt(off_t64(fImageAt + offset), buffer, size);
}

// An empty palette is allowed: the image then follows the header directly, and the add-on shows
// the colours it has for a sprite without one. An unfit depth gives an empty file.
std::vector<unsigned char> index_row_sprite(const spr_hdr& h, const std::vector<unsigned char>& palette)
{
    const int32 depth = depth_of_sprite(h);
    if (depth < 1 || uint32(depth) > most_indexed_bits) return {};
    const uint32 bpp = uint32(depth);
    const uint32 entries = 1u << bpp;
    const uint32 bits = entries * bpp;
    const uint32 words = uint32(words_for_pixels(entries, bpp));
    spr_hdr row = h;
    row.width_words = words - 1;
    row.height_lines = 0;
    row.first_bit = 0;
    // At 2 bits a pixel, 4 numbers take 8 bits, one word ending at bit 7; at 4 bits, 16 numbers
    // fill two words, ending at bit 31.
    row.last_bit = (bits - 1) % 32;
    const auto p = uint32(palette.size());
    const uint32 size = SPRITE_PALETTE_OFFSET + p + words * uint32(word_bytes);
    std::vector<unsigned char> file(SPRITE_START + size, 0);
    put_header(row, p, size, file.data());
    std::copy(palette.begin(), palette.end(), file.begin() + SPRITE_HEADER_SIZE);
    unsigned char* image = file.data() + SPRITE_HEADER_SIZE + p;
    // The first pixel in a word's lowest bits.
    for (uint32 k = 0; k < entries; ++k) {
        const uint32 bit = k * bpp;
        // At 2 bits a pixel the numbers 0 to 3 go in at shifts 0, 2, 4 and 6 and make the byte
        // 0xE4.
        image[bit / 8] = uint8(image[bit / 8] | (k << (bit % 8)));
    }
    return file;
}

result translate_indices(const AddOn& translator, BPositionIO& sprite, const spr_hdr& h,
                         const std::string& name, uint64 budget, const index_rows& rows)
{
    if (result r = has_colour_numbers(h, name); r.what != outcome::ok) return r;
    IndexCodedIO coded(sprite, h);
    if (!coded.Fits()) return fail(outcome::too_large, name, "its palette would not fit beside its image");
    std::vector<uint8> numbers;
    rgba_rows sink;
    sink.start = [&](uint32 width, uint32 height) {
        try {
            numbers.resize(width);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return rows.start(width, height);
    };
    sink.row = [&](uint32 y, const unsigned char* pixels) {
        for (size_t x = 0; x < numbers.size(); ++x) numbers[x] = pixels[x * rgba + red];
        // The buffer is used again for the next row, so the callback must copy what it keeps.
        return rows.row(y, numbers.data());
    };
    return translate_rows(translator, coded, name, budget, sink, nullptr, 1);
}

result colours_of_numbers(const AddOn& translator, BPositionIO& sprite, const spr_hdr& h,
                          const std::string& name, std::vector<rgb_triple>* colours)
{
    if (result r = has_colour_numbers(h, name); r.what != outcome::ok) return r;
    // The add-on accepted the palette: at most 2048 bytes.
    std::vector<unsigned char> palette(palette_bytes_of(h));
    if (!palette.empty() &&
        sprite.ReadAt(SPRITE_HEADER_SIZE, palette.data(), palette.size()) != ssize_t(palette.size()))
        return fail(outcome::unreadable, name, "the palette could not be read again");
    const std::vector<unsigned char> row = index_row_sprite(h, palette);
    BMemoryIO stream(row.data(), row.size());
    const uint32 numbers = 1u << depth_of_sprite(h);
    std::vector<rgb_triple> got(numbers);
    bool shown = false;
    rgba_rows sink;
    sink.start = [&](uint32 width, uint32 height) { return width <= PALETTE_SIZE && height == 1; };
    sink.row = [&](uint32, const unsigned char* pixels) {
        for (uint32 k = 0; k < numbers; ++k) {
            const unsigned char* p = pixels + size_t(k) * rgba;
            got[k] = {p[red], p[green], p[blue]};
        }
        shown = true;
        return true;
    };
    // The row holds at most 256 numbers, so no budget is asked for.
    if (result r = translate_rows(translator, stream, name, no_memory_budget, sink); r.what != outcome::ok)
        return r;
    // Success without a row gives an empty list rather than one full of zeros.
    if (!shown) got.clear();
    *colours = std::move(got);
    return {};
}

result indexed_pixels_of(const AddOn& translator, const std::vector<unsigned char>& one,
                         const std::string& name, uint64 budget, indexed_pixels* out)
{
    spr_hdr h;
    if (!read_sprite_header(one.data(), one.size(), &h)) return fail(outcome::truncated, name, "no header");
    const int32 depth = depth_of_sprite(h);
    // Still a success, with `out` left as it was: the sprite has no palette numbers to give.
    if (depth < 1 || uint32(depth) > most_indexed_bits) return {};
    try {
        BMemoryIO stream(one.data(), one.size());
        index_rows rows;
        uint32 width = 0;
        rows.start = [&](uint32 w, uint32 height) {
            width = w;
            try {
                out->indices.assign(size_t(w) * height, 0);
            } catch (const std::bad_alloc&) {
                return false;
            }
            return true;
        };
        rows.row = [&](uint32 y, const uint8* numbers) {
            std::copy_n(numbers, width, out->indices.data() + size_t(y) * width);
            return true;
        };
        if (result r = translate_indices(translator, stream, h, name, budget, rows); r.what != outcome::ok)
            return r;
        // The palette comes second, so a failure here leaves the indices already filled.
        return colours_of_numbers(translator, stream, h, name, &out->palette);
    } catch (const std::bad_alloc&) {
        return fail(outcome::no_memory, name);
    }
}
