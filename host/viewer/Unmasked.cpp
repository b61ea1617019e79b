// SPDX-License-Identifier: MIT
#include "Unmasked.h"

#include <cstddef>
#include <new>

#include <DataIO.h>

#include "decode.h"
#include "rgba_image.h"

namespace {

uint32 le32_at(const std::vector<unsigned char>& b, size_t at)
{
    return uint32(b[at]) | uint32(b[at + 1]) << 8 | uint32(b[at + 2]) << 16 | uint32(b[at + 3]) << 24;
}

void put_le32_at(std::vector<unsigned char>* b, size_t at, uint32 v)
{
    for (size_t k = 0; k < 4; ++k) (*b)[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

} // namespace

QImage unmasked_image(const AddOn& translator, const SpriteSource& source, const sprite_entry& sprite,
                      uint64 limit)
{
    if (sprite.size < SPRITE_HEADER_SIZE - SPRITE_START) return {};
    // The one-sprite file, read from where the sprite lies; its bytes count
    // against `limit` with the decoding's.
    OneSpriteIO stream(source, sprite);
    off_t64 length = 0;
    if (stream.GetSize(&length) != B_OK || length < off_t64(SPRITE_HEADER_SIZE) || uint64(length) > limit)
        return {};
    std::vector<unsigned char> one;
    try {
        one.resize(size_t(length));
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (stream.ReadAt(0, one.data(), one.size()) != ssize_t(one.size())) return {};
    const uint32 image = le32_at(one, offsetof(spr_hdr, image_offset));
    const uint32 mask = le32_at(one, offsetof(spr_hdr, mask_offset));
    const uint32 next = le32_at(one, offsetof(spr_hdr, next_offset));
    // The mask, as large as the image, ends the sprite; without it the
    // sprite is one image shorter, as a sprite without a mask is written.
    const uint64 plane = (uint64(le32_at(one, offsetof(spr_hdr, width_words))) + 1) *
                         (uint64(le32_at(one, offsetof(spr_hdr, height_lines))) + 1) * 4;
    if (mask <= image || mask - image != plane || uint64(next) != uint64(mask) + plane || mask > sprite.size)
        return {};
    put_le32_at(&one, offsetof(spr_hdr, mask_offset), image);
    put_le32_at(&one, offsetof(spr_hdr, next_offset), mask);
    put_le32_at(&one, offsetof(spr_hdr, free_offset), SPRITE_FIRST_OFFSET + mask);
    one.resize(SPRITE_START + size_t(mask));
    BMemoryIO unmasked(one.data(), one.size());
    rgba_bitmap rgba;
    const result r =
        decode_to_rgba(translator, unmasked, source.Label(sprite), &rgba, limit - uint64(length));
    if (r.what != outcome::ok) return {};
    return image_of(rgba);
}
