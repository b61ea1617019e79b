// SPDX-License-Identifier: MIT
#include "handed_sprite.h"

#include <cstring>
#include <new>

#include <CheckedSize.h>

#include "FileWords.h"
#include "SpriteLayout.h"
#include "SpriteRules.h"
#include "recording_stream.h"
#include "refusal.h"
#include "refusal_rules.h"
#include "sprite_extent.h"
#include "sprite_file.h"

namespace {

constexpr uint64 word_bytes = FILE_WORD_BYTES;

// Reads exactly `size` bytes at `position`; a short or failed read is
// kept by `in` for the diagnosis.
bool read_exactly(RecordingStream& in, uint64 position, unsigned char* into, uint64 size)
{
    return size == 0 || in.ReadAt(off_t64(position), into, size_t(size)) == ssize_t(size);
}

bool has_byte_at(RecordingStream& in, uint64 position)
{
    unsigned char byte;
    return in.ReadAt(off_t64(position), &byte, 1) == 1;
}

// The mask of `rows` rows, one bit or one byte a pixel in rows of
// `mask_row_words` words, laid out at the image's depth: rows of
// `row_words` words of `bpp`-bit pixels, every bit of a pixel set where
// it shows.
void relay_mask(const unsigned char* mask, mask_kind kind, uint64 mask_row_words, uint64 row_pixels,
                uint32 bpp, uint64 row_words, uint64 rows, unsigned char* out)
{
    const uint32 pword = pixels_per_word(bpp);
    const uint32 pmask = pixel_mask_of(bpp);
    for (uint64 y = 0; y < rows; ++y) {
        const unsigned char* row = mask + y * mask_row_words * word_bytes;
        for (uint64 k = 0; k < row_words; ++k, out += word_bytes) {
            uint32 word = 0;
            for (uint32 p = 0; p < pword; ++p) {
                const uint64 i = k * pword + p;
                if (i >= row_pixels) break;
                const bool shown =
                    kind == mask_kind::alpha ? row[i] >= ALPHA_SHOWN_FROM : (row[i / 8] >> (i % 8)) & 1;
                if (shown) word |= pmask << (p * bpp);
            }
            put_le32(out, word);
        }
    }
}

} // namespace

result HandedSprite::Make(BPositionIO& source, const std::string& name, bool whole, uint64 budget,
                          uint32 images, uint64 held)
{
    fStream = &source;
    fBounded.reset();
    fFile.clear();
    fMemory.reset();
    fAlpha.clear();
    unsigned char bytes[SPRITE_HEADER_SIZE];
    spr_hdr h;
    // What is too short for a header is the add-on's to refuse.
    if (RecordingStream(source).ReadAt(0, bytes, sizeof bytes) != ssize_t(sizeof bytes) ||
        !read_sprite_header(bytes, sizeof bytes, &h))
        return {};
    fBounded = std::make_unique<SpriteExtentIO>(source, SPRITE_START + uint64(h.next_offset));
    fStream = fBounded.get();
    RecordingStream in(*fBounded);
    const mask_kind kind = mask_kind_of(h);
    const bool flagged = is_new_format(h.mode) && has_alpha_flag(h.mode);
    if (kind != mask_kind::one_bit && kind != mask_kind::alpha && !flagged) return {};
    // The rules, as the add-on will read the sprite handed to it: its
    // alpha flag clear.
    spr_hdr handed = h;
    handed.mode = h.mode & ~MODE_ALPHA_FLAG;
    sprite_measure measure;
    const broken_rule broken = first_broken_rule(handed, kind, &measure);
    if (broken.which != rule::none) {
        // A new-format sprite written with its mask at the image's depth
        // reads as it always did.
        const bool sized = broken.which == rule::larger || broken.which == rule::smaller;
        if (sized && kind == mask_kind::one_bit &&
            first_broken_rule(handed, mask_kind::image_depth).which == rule::none)
            return {};
        return refused(broken, name);
    }

    // The checks passed: every size below fits 64 bits and the sprite's.
    const uint32 bpp = measure.bpp;
    const uint64 width = measure.width, height = measure.height;
    const uint64 row_words = row_words_of(h);
    const uint64 plane = measure.plane_bytes;
    const uint64 palette = measure.palette_bytes;
    const bool masked = kind != mask_kind::none;
    const uint64 row_pixels = mask_row_pixels(h, bpp);
    const uint64 source_row_words = masked ? mask_row_words(kind, row_pixels) : 0;
    const uint64 source_mask = source_row_words * height * word_bytes;
    const uint64 image_at = SPRITE_START + uint64(h.image_offset),
                 mask_at = SPRITE_START + uint64(h.mask_offset);
    const uint64 sprite_size = SPRITE_PALETTE_OFFSET + palette + plane * (masked ? 2 : 1);
    const uint64 header_end = SPRITE_HEADER_SIZE + palette;
    const uint64 file_size = whole ? SPRITE_START + sprite_size : header_end;
    const uint64 alpha_size = whole && kind == mask_kind::alpha ? width * height : 0;

    if (whole) {
        // A small file claiming a large sprite is found short before any
        // buffer is taken.
        if (!has_byte_at(in, image_at + plane - 1) || (masked && !has_byte_at(in, mask_at + source_mask - 1)))
            return translate_refusal(in, name);
        sprite_extent extent;
        extent.width = uint32(width);
        extent.height = uint32(height);
        extent.file_bytes = file_size;
        uint64 needed;
        if (!size_sum(&needed, decoding_bytes(extent, images), file_size, source_mask, alpha_size, held))
            needed = ~uint64(0);
        if (result r = within_budget(extent, needed, budget, name); r.what != outcome::ok) return r;
    }
    if (file_size > SIZE_MAX || source_mask > SIZE_MAX) return fail(outcome::no_memory, name);
    std::vector<unsigned char> mask;
    try {
        fFile.assign(size_t(file_size), 0);
        if (whole && masked) mask.resize(size_t(source_mask));
        fAlpha.resize(size_t(alpha_size));
    } catch (const std::bad_alloc&) {
        fFile.clear();
        fAlpha.clear();
        return fail(outcome::no_memory, name);
    }

    // The header and palette as they are, then the fields that change: a
    // one-sprite file's header, as every sprite handed over has, and the
    // sprite's own words.
    std::memcpy(fFile.data(), bytes, sizeof bytes);
    if (!read_exactly(in, SPRITE_HEADER_SIZE, fFile.data() + SPRITE_HEADER_SIZE, palette) && whole)
        return translate_refusal(in, name);
    const uint32 image_offset = uint32(SPRITE_PALETTE_OFFSET + palette);
    unsigned char* sprite = fFile.data() + SPRITE_START;
    one_sprite_file_header(uint32(sprite_size), fFile.data());
    put_le32(sprite, uint32(sprite_size));
    put_le32(fFile.data() + offsetof(spr_hdr, image_offset), image_offset);
    put_le32(fFile.data() + offsetof(spr_hdr, mask_offset), uint32(image_offset + (masked ? plane : 0)));
    put_le32(fFile.data() + offsetof(spr_hdr, mode), handed.mode);
    if (whole) {
        unsigned char* image = sprite + image_offset;
        if (!read_exactly(in, image_at, image, plane) ||
            (masked && !read_exactly(in, mask_at, mask.data(), source_mask)))
            return translate_refusal(in, name);
        if (masked)
            relay_mask(mask.data(), kind, source_row_words, row_pixels, bpp, row_words, height,
                       image + plane);
        // The visible pixels' alpha, past the pixels the rows leave unused.
        const uint64 skip = h.first_bit / bpp;
        for (uint64 y = 0; y < height && kind == mask_kind::alpha; ++y)
            std::memcpy(fAlpha.data() + y * width, mask.data() + y * source_row_words * word_bytes + skip,
                        size_t(width));
    }
    fMemory = std::make_unique<BMemoryIO>(fFile.data(), fFile.size());
    fStream = fMemory.get();
    return {};
}
