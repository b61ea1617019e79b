// SPDX-License-Identifier: MIT
#include "sprite_reading.h"

#include <cstring>
#include <memory>

#include <CheckedSize.h>

#include "SpriteLayout.h"
#include "SpriteMask.h"
#include "SpriteTypes.h"
#include "chosen_sprite.h"
#include "counted.h"
#include "sprite_indices.h"

namespace capi {

namespace {

// The chosen sprite's header, read again where the add-on read it.
result header_of(chosen_sprite& sprite, spr_hdr* header)
{
    unsigned char bytes[SPRITE_HEADER_SIZE];
    // ReadAt gives a count or a negative error, so a short read and a failed one both differ from
    // the full size. The bytes start with the sprite file's own header, which read_sprite_header
    // expects ahead of the sprite's.
    if (sprite.stream->ReadAt(0, bytes, sizeof bytes) != ssize_t(sizeof bytes) ||
        !read_sprite_header(bytes, sizeof bytes, header))
        return fail(outcome::unreadable, sprite.label, "the header could not be read again");
    return {};
}

// A record of sprite `index` with nothing yet known of it.
void clear_record(uint32 index, mirvane_sprite* out)
{
    // The zeros are meaningful: fields nobody fills later read as no mask, no stored palette and
    // square pixels. Only screen_mode needs another value, since 0 is an old screen mode itself.
    std::memset(out, 0, sizeof *out);
    out->index = index;
    out->screen_mode = -1;
}

// Its names, as the file's listing gives them.
void name_record(const mirvane_file* file, uint32 index, mirvane_sprite* out)
{
    // An index past the list leaves the names empty and the size and offset 0.
    if (file == nullptr || index >= file->list.sprites.size()) return;
    const sprite_entry& entry = file->list.sprites[index];
    out->offset = entry.offset;
    out->size = entry.size;
    copy_text(entry.name, out->name, sizeof out->name);
    // The two texts are built as strings and so can run out of memory. That is not worth failing
    // the call for: a text not reached keeps the zeros of clear_record, and the offset and size
    // are already in place.
    try {
        copy_text(printable_name(entry.name), out->printable, sizeof out->printable);
        copy_text(safe_file_name(entry.name), out->file_name, sizeof out->file_name);
    } catch (const std::bad_alloc&) {
    }
}

// What the add-on identified of the chosen sprite, and its header, in its
// record.
result describe(chosen_sprite& sprite, const sprite_extent& extent, mirvane_sprite* out)
{
    spr_hdr h;
    // The header comes first, so a failed read leaves the record as the caller prepared it. The
    // caller must have cleared it, because some fields below are set only under a condition.
    if (result r = header_of(sprite, &h); r.what != outcome::ok) return r;
    out->width = extent.width;
    out->height = extent.height;
    out->depth = extent.bpp;
    // Pixels that carry their own alpha show through it as through an
    // alpha mask.
    word_reading word;
    // The word's alpha flag counts only where read_mode_word found no rule broken.
    const bool own_alpha = read_mode_word(h.mode, &word).which == rule::none && word.alpha;
    const mask_kind mask = read_mask_kind(h);
    // A mask the sprite really has keeps its kind; the pixels' own alpha is reported only where
    // there is none. The cast needs mask_kind to number its kinds as mirvane_mask does.
    out->mask = uint32(mask == mask_kind::none && own_alpha ? mask_kind::alpha : mask);
    out->mode = h.mode;
    out->screen_mode = sprite_type_of(h.mode) == 0 ? int32(h.mode) : -1;
    // A depth of 4 gives 1 << 4 = 16 colours and 8 gives 256; 16 and 32 give 0, as their pixels
    // are not numbers into a palette.
    out->colours = extent.bpp <= 8 ? 1u << extent.bpp : 0;
    // An image starting right where a palette would start leaves no room for one, and the count
    // stays 0.
    if (h.image_offset > SPRITE_PALETTE_OFFSET)
        out->palette_entries = palette_bytes_of(h) / PALETTE_ENTRY_BYTES;
    out->x_dpi = extent.shape.x_dpi;
    out->y_dpi = extent.shape.y_dpi;
    out->x_factor = extent.shape.x_factor;
    out->y_factor = extent.shape.y_factor;
    // The answer is not needed: for square or unknown pixels physical_size_of writes nothing, and
    // the zeros already there say so.
    physical_size_of(extent.shape, &out->x_per_metre, &out->y_per_metre);
    return {};
}

// Room for the sprite's `height` rows of `row` bytes, `stride` apart, in
// the caller's `size` bytes at `out`; then for what decoding into them
// takes: the add-on's bitmap and the caller's image.
result room_for(const mirvane_file& file, const chosen_sprite& sprite, const sprite_extent& extent,
                const void* out, uint64 row, uint64* stride, uint64 size)
{
    // The default is written back through the pointer, so the caller places its rows by the same
    // stride that is measured here.
    if (*stride == 0) *stride = row;
    uint64 needed = 0;
    // The last row needs no padding after it. Rows of 12 bytes, 16 apart, 2 of them, need 16 * 1 +
    // 12 = 28 bytes, not 32. A product or sum too large for 64 bits counts as not fitting, and so
    // does a total beyond what size_t can index.
    const bool fits = *stride >= row && size_mul(*stride, uint64(extent.height) - 1, &needed) &&
                      size_add(needed, row, &needed) && needed <= size && needed <= SIZE_MAX;
    if (out == nullptr || !fits)
        return fail(outcome::unsupported, sprite.label,
                    "the buffer holds " + counted(out == nullptr ? 0 : size, "byte", "bytes") + " in rows " +
                        std::to_string(*stride) + " apart, not " + counted(extent.height, "row", "rows") +
                        " of " + std::to_string(row));
    // The 2 counts the images held at once, the caller's own buffer included.
    return judged(file, extent, 2, sprite.label);
}

// Whether rows of this size are the ones room_for judged.
bool as_judged(const sprite_extent& extent, uint32 width, uint32 height)
{
    // Rows are written by the extent's measurements, so a bitmap of any other size could run past
    // the buffer; the start callbacks answer with this before rows are made.
    return width == extent.width && height == extent.height;
}

} // namespace

result open_path(const char* path, mirvane_file** out)
{
    if (out == nullptr || path == nullptr)
        return misuse("mirvane_open", path == nullptr ? "path" : "place for the file");
    *out = nullptr;
    return guarded("the file", [&] {
        auto file = std::make_unique<mirvane_file>();
        file->path = path;
        file->label = path;
        // Until release below, the unique_ptr owns the file, so an early return or an exception
        // frees it and *out stays null.
        if (result r = file->source.Open(file->path); r.what != outcome::ok) return r;
        // A list that ended early does not fail the opening: its error stays in the list, where
        // list_status finds it, and the sprites before it can still be used.
        file->list = file->source.List();
        *out = file.release();
        return result{};
    });
}

result open_bytes(const void* data, uint64 size, bool copy, mirvane_file** out)
{
    if (out == nullptr) return misuse("mirvane_open", "place for the file");
    *out = nullptr;
    // Null with a size of 0 is an empty file, not a misuse.
    if (data == nullptr && size > 0) return misuse("mirvane_open", "bytes");
    return guarded("the file", [&] {
        // The size is 64 bits wide on every host, while size_t may be 32; without this the casts
        // below would cut it short.
        if (size > SIZE_MAX) return fail(outcome::too_large, "the file", "larger than memory");
        auto file = std::make_unique<mirvane_file>();
        const auto* bytes = static_cast<const unsigned char*>(data);
        if (copy) {
            file->copy.assign(bytes, bytes + size);
            // From here on the file's own copy is what is read, so the caller may free its bytes.
            // The copy must not be changed after View, which is given its address.
            bytes = file->copy.data();
        }
        file->data = bytes;
        file->size = size_t(size);
        file->source.View(bytes, size_t(size));
        file->list = file->source.List();
        *out = file.release();
        return result{};
    });
}

void set_label(mirvane_file* file, const char* label)
{
    if (file == nullptr) return;
    try {
        file->label = label != nullptr ? label : "";
        file->source.SetName(file->label);
    } catch (const std::bad_alloc&) {
        // Out of memory, both names are emptied together, so that the label and the source's name
        // never disagree.
        file->label.clear();
        file->source.SetName({});
    }
}

result list_status(const mirvane_file* file, const char* what)
{
    if (file == nullptr) return misuse(what, "file");
    return guarded("the list of sprites",
                   [&] { return file->list.error.what == outcome::ok ? result{} : list_failure(*file); });
}

result sprite_info(const mirvane_file* file, uint32 index, const char* what, mirvane_sprite* out)
{
    if (out == nullptr) return misuse(what, "record");
    // Cleared, then named, then described: describe leaves the names alone, so a sprite the add-on
    // refuses still has its index, names, size and offset.
    clear_record(index, out);
    name_record(file, index, out);
    return with_sprite(what, file, index,
                       [&](const AddOn&, chosen_sprite& sprite, const sprite_extent& extent) {
                           return describe(sprite, extent, out);
                       });
}

result identify_each(const mirvane_file* file, const char* what, const identified& each)
{
    if (file == nullptr) return misuse(what, "file");
    return with_addon(what, [&](const AddOn& addon) {
        for (uint32 i = 0; i < file->list.sprites.size(); ++i) {
            // Made anew for each sprite, so that a refused one cannot show the extent of the one
            // before.
            chosen_sprite sprite;
            sprite_extent extent;
            // A refusal goes to `each` and does not end the loop. The extent is passed by
            // reference, so `each` sees what judge_chosen put there, whichever argument is
            // evaluated first.
            each(i, judge_chosen(addon, *file, i, &sprite, &extent), extent);
        }
        return result{};
    });
}

result decode_rows(const mirvane_file* file, uint32 index, const rgba_rows& rows, const char* what,
                   mirvane_sprite* facts)
{
    // The add-on's bitmap and the image the caller keeps.
    return with_judged_sprite(
        what, file, index, 2, [&](const AddOn& addon, chosen_sprite& sprite, const sprite_extent& extent) {
            const result r =
                translate_rows(addon, *sprite.stream, sprite.label, file->budget, rows, nullptr, 2);
            // The record is touched only after a whole decoding. clear_record then wipes it,
            // names, size and offset included, and describe does not bring those back.
            if (r.what != outcome::ok || facts == nullptr) return r;
            clear_record(index, facts);
            return describe(sprite, extent, facts);
        });
}

result decode_rgba(const mirvane_file* file, uint32 index, uint8* out, uint64 stride, uint64 size,
                   const char* what)
{
    return with_sprite(
        what, file, index, [&](const AddOn& addon, chosen_sprite& sprite, const sprite_extent& extent) {
            uint64 step = stride;
            // `step` comes back as the stride in use, even where the caller gave 0.
            if (result room = room_for(*file, sprite, extent, out, uint64(extent.width) * 4, &step, size);
                room.what != outcome::ok)
                return room;
            rgba_rows rows;
            rows.start = [&](uint32 width, uint32 height) { return as_judged(extent, width, height); };
            // Rows are made straight in the caller's buffer, so no row callback is needed to copy
            // them. The product stays within the total room_for found to fit in size_t.
            rows.place = [&](uint32 y) { return out + size_t(y * step); };
            return translate_rows(addon, *sprite.stream, sprite.label, file->budget, rows, nullptr, 2);
        });
}

result decode_indices(const mirvane_file* file, uint32 index, uint8* out, uint64 stride, uint64 size,
                      const char* what)
{
    return with_sprite(
        what, file, index, [&](const AddOn& addon, chosen_sprite& sprite, const sprite_extent& extent) {
            spr_hdr h;
            if (result r = header_of(sprite, &h); r.what != outcome::ok) return r;
            // Asked before the buffer is measured, so a sprite without colour numbers is refused
            // for that, whatever the buffer's size.
            if (result r = has_colour_numbers(h, sprite.label); r.what != outcome::ok) return r;
            // The add-on's bitmap, a row of it, and the caller's numbers.
            uint64 step = stride;
            // A row is one byte a pixel here, whatever the sprite's depth.
            if (result room = room_for(*file, sprite, extent, out, extent.width, &step, size);
                room.what != outcome::ok)
                return room;
            index_rows rows;
            rows.start = [&](uint32 width, uint32 height) { return as_judged(extent, width, height); };
            rows.row = [&](uint32 y, const uint8* numbers) {
                // Only the width is copied: with a width of 5 and a stride of 8, row 2 fills bytes
                // 16 to 20 and leaves 21 to 23 as they were.
                std::memcpy(out + size_t(y * step), numbers, extent.width);
                return true;
            };
            return translate_indices(addon, *sprite.stream, h, sprite.label, file->budget, rows);
        });
}

result palette(const mirvane_file* file, uint32 index, uint8* rgb, uint32* colours, const char* what)
{
    if (rgb == nullptr || colours == nullptr) return misuse(what, "place for the colours");
    *colours = 0;
    return with_sprite(what, file, index,
                       [&](const AddOn& addon, chosen_sprite& sprite, const sprite_extent&) {
                           spr_hdr h;
                           if (result r = header_of(sprite, &h); r.what != outcome::ok) return r;
                           std::vector<rgb_triple> shown;
                           // Collected apart first, so a refusal leaves `rgb` untouched and the
                           // count at 0.
                           if (result r = colours_of_numbers(addon, *sprite.stream, h, sprite.label, &shown);
                               r.what != outcome::ok)
                               return r;
                           // No size comes with `rgb`: the caller must have room for three bytes a
                           // colour, 768 for a depth of 8.
                           for (size_t k = 0; k < shown.size(); ++k) {
                               rgb[k * 3] = shown[k].red;
                               rgb[k * 3 + 1] = shown[k].green;
                               rgb[k * 3 + 2] = shown[k].blue;
                           }
                           *colours = uint32(shown.size());
                           return result{};
                       });
}

result decode_png(const mirvane_file* file, uint32 index, const png_sink& sink, const char* what)
{
    // The add-on's bitmap; rows are encoded as they come.
    return with_judged_sprite(
        what, file, index, 1, [&](const AddOn& addon, chosen_sprite& sprite, const sprite_extent&) {
            return translate_png(addon, *sprite.stream, sprite.label, file->budget, sink);
        });
}

} // namespace capi
