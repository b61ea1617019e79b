// SPDX-License-Identifier: MIT
#include "decode.h"

#include <new>

#include <CheckedSize.h>

#include "prepared_sprite.h"
#include "rgba_rows.h"

namespace {

// Runs the add-on over a stream's first sprite, either just to learn its extent or to fill an RGBA
// image. Both entry points go through prepare_sprite and hand back the extent whenever identifying
// succeeded, even if the preparation then failed. Decoding goes on to translate_rows, whose start
// callback sizes the image before place hands out pointers into it.
constexpr uint64 rgba_bytes = 4;

} // namespace

result sprite_extent_of(const AddOn& translator, BPositionIO& source, const std::string& name,
                        sprite_extent* extent, translator_info* info)
{
    prepared_sprite sprite;
    handing how;
    how.whole = false;
    how.images = 0;
    // What identifying says is the add-on's reading of the sprite.
    how.shown = false;
    const result r = prepare_sprite(translator, source, name, no_memory_budget, how, &sprite);
    if (sprite.identified) *extent = sprite.extent;
    if (info != nullptr && sprite.identified) *info = sprite.info;
    return r;
}

result decode_to_rgba(const AddOn& translator, BPositionIO& source, const std::string& name, rgba_bitmap* out,
                      uint64 budget, sprite_extent* announced, uint64 held)
{
    // The add-on's bitmap and the RGBA image made from it.
    prepared_sprite sprite;
    handing how;
    how.images = 2;
    how.held = held;
    const result r = prepare_sprite(translator, source, name, budget, how, &sprite);
    if (announced != nullptr && sprite.identified) *announced = sprite.extent;
    if (r.what != outcome::ok) return r;
    // The rows go straight into the image.
    rgba_rows rows;
    rows.start = [out](uint32 width, uint32 height) {
        uint64 bytes;
        // The product is checked for overflow, and then against size_t, which may be narrower than
        // 64 bits.
        if (!size_product(&bytes, width, height, rgba_bytes) || bytes > SIZE_MAX) return false;
        try {
            out->pixels.resize(size_t(bytes));
        } catch (const std::bad_alloc&) {
            return false;
        }
        out->width = width;
        out->height = height;
        return true;
    };
    // At a width of 640, row 2 begins at byte 2 * 640 * 4 = 5120.
    rows.place = [out](uint32 y) { return out->pixels.data() + size_t(y) * out->width * rgba_bytes; };
    return translate_rows(translator, sprite, rows);
}
