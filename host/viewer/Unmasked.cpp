// SPDX-License-Identifier: MIT
#include "Unmasked.h"

#include <cstddef>
#include <new>

#include <DataIO.h>

#include "FileWords.h"
#include "SpriteLayout.h"
#include "decode.h"
#include "rgba_image.h"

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
    spr_hdr h;
    uint64 plane = 0;
    if (!read_sprite_header(one.data(), one.size(), &h) || !plane_bytes_of(h, &plane)) return {};
    const uint32 image = h.image_offset, mask = h.mask_offset, next = h.next_offset;
    // The mask, as large as the image, ends the sprite; without it the
    // sprite is one image shorter, as a sprite without a mask is written.
    if (mask <= image || mask - image != plane || uint64(next) != uint64(mask) + plane || mask > sprite.size)
        return {};
    put_le32(one.data() + offsetof(spr_hdr, mask_offset), image);
    put_le32(one.data() + offsetof(spr_hdr, next_offset), mask);
    one_sprite_file_header(mask, one.data());
    one.resize(SPRITE_START + size_t(mask));
    BMemoryIO unmasked(one.data(), one.size());
    rgba_bitmap rgba;
    const result r =
        decode_to_rgba(translator, unmasked, source.Label(sprite), &rgba, limit - uint64(length));
    if (r.what != outcome::ok) return {};
    return image_of(rgba);
}
