// SPDX-License-Identifier: MIT
#include "sprite_indices.h"

#include <cstddef>
#include <cstring>
#include <new>

#include <CheckedSize.h>
#include <DataIO.h>

#include "FileWords.h"
#include "ModeWord.h"
#include "SpriteLayout.h"
#include "decode.h"
#include "sprite_file.h"
#include "sprite_writer.h"

namespace {

constexpr size_t rgba = 4, red = 0, green = 1, blue = 2;
constexpr uint32 most_indexed_bits = 8;

// `sprite` (its bytes from next_offset on) as a file of it alone.
std::vector<unsigned char> alone(const std::vector<unsigned char>& sprite)
{
    std::vector<unsigned char> file(SPRITE_FILE_HEADER_SIZE + sprite.size());
    one_sprite_file_header(uint32(sprite.size()), file.data());
    std::memcpy(file.data() + SPRITE_FILE_HEADER_SIZE, sprite.data(), sprite.size());
    return file;
}

} // namespace

result indexed_pixels_of(const AddOn& translator, const std::vector<unsigned char>& one,
                         const std::string& name, uint64 budget, indexed_pixels* out)
{
    spr_hdr h;
    if (!read_sprite_header(one.data(), one.size(), &h)) return fail(outcome::truncated, name, "no header");
    // The mask goes: every pixel shows its number. Without it the alpha
    // flag says nothing.
    const uint32 mode = is_new_format(h.mode) ? h.mode & ~MODE_ALPHA_FLAG : h.mode;
    const int32 bpp = depth_of_mode(mode);
    if (bpp < 1 || uint32(bpp) > most_indexed_bits) return {};
    const uint32 numbers = 1u << bpp;
    const uint64 plane = row_words_of(h) * (uint64(h.height_lines) + 1) * FILE_WORD_BYTES;
    const uint64 image_at = SPRITE_START + uint64(h.image_offset);
    if (h.image_offset < SPRITE_PALETTE_OFFSET || image_at + plane > one.size())
        return fail(outcome::truncated, name, "the image lies past the sprite");
    const uint32 palette_entries = palette_bytes_of(h) / PALETTE_ENTRY_BYTES;
    if (palette_entries > PALETTE_SIZE)
        return fail(outcome::unsupported, name, "a palette of too many entries");

    const uint32 identity_bytes = numbers * PALETTE_ENTRY_BYTES;
    const uint64 width = uint64(visible_width(h, uint32(bpp))), height = uint64(h.height_lines) + 1;
    uint64 pixels = 0, held = 0;
    if (!size_mul(width, height, &pixels) ||
        !size_sum(&held, uint64(one.size()), plane, identity_bytes, pixels, SPRITE_HEADER_SIZE))
        return fail(outcome::too_large, name, "its colour numbers would take more than memory");
    if (budget != no_memory_budget && held >= budget)
        return fail(outcome::too_large, name, "its colour numbers would take more than the memory allowed");
    try {
        // Every number once, in one row, in the sprite's mode and palette:
        // the colour the add-on shows for each.
        sprite_image row;
        row.name = "numbers";
        row.width = numbers;
        row.height = 1;
        row.bpp = uint32(bpp);
        row.mode = mode;
        for (uint32 k = 0; k < palette_entries; ++k)
            row.palette.push_back(
                le32(one.data() + SPRITE_START + SPRITE_PALETTE_OFFSET + k * PALETTE_ENTRY_BYTES));
        for (uint32 k = 0; k < numbers; ++k) row.pixels.push_back(k);
        std::vector<unsigned char> sprite;
        std::string why;
        if (!write_sprite(row, &sprite, &why)) return fail(outcome::unsupported, name, why);
        std::vector<unsigned char> file = alone(sprite);
        BMemoryIO row_stream(file.data(), file.size());
        rgba_bitmap colours;
        if (result r = decode_to_rgba(translator, row_stream, name, &colours, budget, nullptr, held);
            r.what != outcome::ok)
            return r;
        out->palette.resize(numbers);
        for (uint32 k = 0; k < numbers; ++k) {
            const uint8* p = colours.pixels.data() + size_t(k) * rgba;
            out->palette[k] = {p[red], p[green], p[blue]};
        }

        // The sprite itself, its header as it stands but for the mask,
        // gone, and a palette whose colour k has red k: each pixel's red is
        // its number.
        file.assign(SPRITE_FILE_HEADER_SIZE + SPRITE_PALETTE_OFFSET + identity_bytes + size_t(plane), 0);
        std::memcpy(file.data(), one.data(), SPRITE_HEADER_SIZE);
        const uint32 image_offset = SPRITE_PALETTE_OFFSET + identity_bytes;
        const uint32 size = image_offset + uint32(plane);
        one_sprite_file_header(size, file.data());
        put_le32(file.data() + offsetof(spr_hdr, next_offset), size);
        put_le32(file.data() + offsetof(spr_hdr, image_offset), image_offset);
        put_le32(file.data() + offsetof(spr_hdr, mask_offset), image_offset);
        put_le32(file.data() + offsetof(spr_hdr, mode), mode);
        for (uint32 k = 0; k < numbers; ++k) {
            unsigned char* entry = file.data() + SPRITE_HEADER_SIZE + size_t(k) * PALETTE_ENTRY_BYTES;
            const uint32 colour = palette_word_of({uint8(k), 0, 0});
            put_le32(entry, colour);
            put_le32(entry + FILE_WORD_BYTES, colour);
        }
        std::memcpy(file.data() + SPRITE_START + image_offset, one.data() + image_at, size_t(plane));
        BMemoryIO stream(file.data(), file.size());
        rgba_bitmap numbered;
        if (result r = decode_to_rgba(translator, stream, name, &numbered, budget, nullptr, held);
            r.what != outcome::ok)
            return r;
        out->indices.resize(size_t(numbered.width) * numbered.height);
        for (size_t i = 0; i < out->indices.size(); ++i) {
            const uint8* p = numbered.pixels.data() + i * rgba;
            // Only red: anything else would be no number of this palette.
            if (p[green] != 0 || p[blue] != 0 || p[red] >= numbers)
                return fail(outcome::unsupported, name, "its colour numbers could not be read");
            out->indices[i] = p[red];
        }
    } catch (const std::bad_alloc&) {
        return fail(outcome::no_memory, name);
    }
    return {};
}
