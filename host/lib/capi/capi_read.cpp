// SPDX-License-Identifier: MIT
// Reading through the C interface: a file opened and listed once, each of
// its sprites handed to the add-on as the web host and the command line
// hand it.
#include <cstring>
#include <memory>

#include <CheckedSize.h>

#include "SpriteLayout.h"
#include "SpriteMask.h"
#include "capi_support.h"
#include "chosen_sprite.h"
#include "coded_sprite.h"
#include "png_rows.h"
#include "rgba_rows.h"

namespace {

// Room for `height` rows of `row` bytes, `stride` apart, in `size` bytes.
result fits_buffer(const std::string& label, const void* out, uint32 height, uint64 row, uint64* stride,
                   uint64 size)
{
    if (*stride == 0) *stride = row;
    uint64 needed = 0;
    const bool fits = *stride >= row && size_mul(*stride, uint64(height) - 1, &needed) &&
                      size_add(needed, row, &needed) && needed <= size && needed <= SIZE_MAX;
    if (out == nullptr || !fits)
        return fail(outcome::unsupported, label,
                    "the buffer holds " + std::to_string(out == nullptr ? 0 : size) + " bytes in rows " +
                        std::to_string(*stride) + " apart, not " + std::to_string(height) + " rows of " +
                        std::to_string(row));
    return {};
}

result read_header(BPositionIO& stream, spr_hdr* header)
{
    unsigned char bytes[SPRITE_HEADER_SIZE];
    if (stream.ReadAt(0, bytes, sizeof bytes) != ssize_t(sizeof bytes) ||
        !read_sprite_header(bytes, sizeof bytes, header))
        return {outcome::unreadable, "the header could not be read again"};
    return {};
}

result needs_palette(const std::string& label, const spr_hdr& header)
{
    const int32 depth = depth_of_sprite(header);
    if (depth >= 1 && depth <= 8) return {};
    return fail(outcome::unsupported, label,
                std::to_string(depth) + " bits a pixel carry their colours, not palette indices");
}

result open_bytes(const void* data, uint64 size, bool copy, mirvane_file** out)
{
    if (out == nullptr) return capi::misuse("mirvane_open", "place for the file");
    *out = nullptr;
    if (data == nullptr && size > 0) return capi::misuse("mirvane_open", "bytes");
    return capi::guarded("the file", [&] {
        if (size > SIZE_MAX) return fail(outcome::too_large, "the file", "larger than memory");
        auto file = std::make_unique<mirvane_file>();
        const auto* bytes = static_cast<const unsigned char*>(data);
        if (copy) {
            file->copy.assign(bytes, bytes + size);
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

} // namespace

extern "C" {

int mirvane_open(const char* path, mirvane_file** out, mirvane_error** error)
{
    if (out == nullptr || path == nullptr)
        return capi::report(capi::misuse("mirvane_open", path == nullptr ? "path" : "place for the file"),
                            error);
    *out = nullptr;
    return capi::report(capi::guarded("the file",
                                      [&] {
                                          auto file = std::make_unique<mirvane_file>();
                                          file->path = path;
                                          file->label = path;
                                          std::string why;
                                          if (!file->source.Open(file->path, &why))
                                              return fail(outcome::unreadable, file->path, why);
                                          file->list = file->source.List();
                                          *out = file.release();
                                          return result{};
                                      }),
                        error);
}

int mirvane_open_bytes(const void* data, uint64_t size, mirvane_file** out, mirvane_error** error)
{
    return capi::report(open_bytes(data, size, true, out), error);
}

int mirvane_open_view(const void* data, uint64_t size, mirvane_file** out, mirvane_error** error)
{
    return capi::report(open_bytes(data, size, false, out), error);
}

void mirvane_close(mirvane_file* file)
{
    delete file;
}

void mirvane_set_label(mirvane_file* file, const char* label)
{
    if (file == nullptr) return;
    try {
        file->label = label != nullptr ? label : "";
        file->source.SetName(file->label);
    } catch (const std::bad_alloc&) {
        file->label.clear();
        file->source.SetName({});
    }
}

void mirvane_set_memory_budget(mirvane_file* file, uint64_t bytes)
{
    if (file != nullptr) file->budget = bytes;
}

uint32_t mirvane_count(const mirvane_file* file)
{
    return file != nullptr ? uint32_t(file->list.sprites.size()) : 0;
}

int mirvane_list_status(const mirvane_file* file, mirvane_error** error)
{
    if (file == nullptr) return capi::report(capi::misuse("mirvane_list_status", "file"), error);
    return capi::report(
        capi::guarded("the list of sprites",
                      [&] { return file->list.error.empty() ? result{} : list_failure(*file); }),
        error);
}

int mirvane_sprite_info(const mirvane_file* file, uint32_t index, mirvane_sprite* out, mirvane_error** error)
{
    if (out == nullptr) return capi::report(capi::misuse("mirvane_sprite_info", "record"), error);
    std::memset(out, 0, sizeof *out);
    out->index = index;
    out->screen_mode = -1;
    if (file != nullptr && index < file->list.sprites.size()) {
        const sprite_entry& entry = file->list.sprites[index];
        out->offset = entry.offset;
        out->size = entry.size;
        capi::copy_text(entry.name, out->name, sizeof out->name);
        try {
            capi::copy_text(printable_name(entry.name), out->printable, sizeof out->printable);
            capi::copy_text(safe_file_name(entry.name), out->file_name, sizeof out->file_name);
        } catch (const std::bad_alloc&) {
        }
    }
    const result r =
        with_sprite("mirvane_sprite_info", file, index,
                    [&](const AddOn&, chosen_sprite& sprite, const sprite_extent& extent) {
                        spr_hdr h;
                        if (result read = read_header(*sprite.stream, &h); read.what != outcome::ok)
                            return fail(outcome::unreadable, sprite.label, read.message);
                        out->width = extent.width;
                        out->height = extent.height;
                        out->depth = extent.bpp;
                        out->mask = uint32(mask_kind_of(h));
                        out->mode = h.mode;
                        out->screen_mode = sprite_type_of(h.mode) == 0 ? int32(h.mode) : -1;
                        out->colours = extent.bpp <= 8 ? 1u << extent.bpp : 0;
                        if (h.image_offset > SPRITE_PALETTE_OFFSET)
                            out->palette_entries = palette_bytes_of(h) / PALETTE_ENTRY_BYTES;
                        out->x_dpi = extent.shape.x_dpi;
                        out->y_dpi = extent.shape.y_dpi;
                        out->x_factor = extent.shape.x_factor;
                        out->y_factor = extent.shape.y_factor;
                        physical_size_of(extent.shape, &out->x_per_metre, &out->y_per_metre);
                        return result{};
                    });
    return capi::report(r, error);
}

int mirvane_decode_rows(const mirvane_file* file, uint32_t index, const mirvane_rows* rows,
                        mirvane_error** error)
{
    if (rows == nullptr || rows->start == nullptr || (rows->place == nullptr && rows->row == nullptr))
        return capi::report(capi::misuse("mirvane_decode_rows", "start, and place or row,"), error);
    const result r = with_sprite(
        "mirvane_decode_rows", file, index,
        [&](const AddOn& addon, chosen_sprite& sprite, const sprite_extent& extent) {
            // The add-on's bitmap and the image the caller keeps.
            if (result budget = judged(*file, extent, 2, sprite.label); budget.what != outcome::ok)
                return budget;
            rgba_rows sink;
            sink.start = [&](uint32 width, uint32 height) {
                return rows->start(rows->context, width, height) != 0;
            };
            if (rows->place != nullptr) sink.place = [&](uint32 y) { return rows->place(rows->context, y); };
            if (rows->row != nullptr)
                sink.row = [&](uint32 y, const unsigned char* rgba) {
                    return rows->row(rows->context, y, rgba) != 0;
                };
            return translate_rows(addon, *sprite.stream, sprite.label, file->budget, sink, nullptr, 2);
        });
    return capi::report(r, error);
}

int mirvane_decode_rgba(const mirvane_file* file, uint32_t index, uint8_t* out, uint64_t stride,
                        uint64_t size, mirvane_error** error)
{
    const result r = with_sprite(
        "mirvane_decode_rgba", file, index,
        [&](const AddOn& addon, chosen_sprite& sprite, const sprite_extent& extent) {
            uint64 step = stride;
            if (result room =
                    fits_buffer(sprite.label, out, extent.height, uint64(extent.width) * 4, &step, size);
                room.what != outcome::ok)
                return room;
            if (result budget = judged(*file, extent, 2, sprite.label); budget.what != outcome::ok)
                return budget;
            rgba_rows sink;
            sink.start = [&](uint32 width, uint32 height) {
                return width == extent.width && height == extent.height;
            };
            sink.place = [&](uint32 y) { return out + size_t(y * step); };
            return translate_rows(addon, *sprite.stream, sprite.label, file->budget, sink, nullptr, 2);
        });
    return capi::report(r, error);
}

int mirvane_decode_indices(const mirvane_file* file, uint32_t index, uint8_t* out, uint64_t stride,
                           uint64_t size, mirvane_error** error)
{
    const result r = with_sprite(
        "mirvane_decode_indices", file, index,
        [&](const AddOn& addon, chosen_sprite& sprite, const sprite_extent& extent) {
            spr_hdr h;
            if (result read = read_header(*sprite.stream, &h); read.what != outcome::ok)
                return fail(outcome::unreadable, sprite.label, read.message);
            if (result indexed = needs_palette(sprite.label, h); indexed.what != outcome::ok) return indexed;
            uint64 step = stride;
            if (result room = fits_buffer(sprite.label, out, extent.height, extent.width, &step, size);
                room.what != outcome::ok)
                return room;
            // The add-on's bitmap, a row of it, and the caller's indices.
            if (result budget = judged(*file, extent, 2, sprite.label); budget.what != outcome::ok)
                return budget;
            IndexCodedIO coded(*sprite.stream, h);
            if (!coded.Fits())
                return fail(outcome::too_large, sprite.label, "its palette would not fit beside its image");
            rgba_rows sink;
            sink.start = [&](uint32 width, uint32 height) {
                return width == extent.width && height == extent.height;
            };
            sink.row = [&](uint32 y, const unsigned char* rgba) {
                uint8_t* row = out + size_t(y * step);
                for (uint32 x = 0; x < extent.width; ++x) row[x] = rgba[size_t(x) * 4];
                return true;
            };
            return translate_rows(addon, coded, sprite.label, file->budget, sink, nullptr, 1);
        });
    return capi::report(r, error);
}

int mirvane_palette(const mirvane_file* file, uint32_t index, uint8_t rgb[256 * 3], uint32_t* colours,
                    mirvane_error** error)
{
    if (rgb == nullptr || colours == nullptr)
        return capi::report(capi::misuse("mirvane_palette", "place for the colours"), error);
    *colours = 0;
    const result r = with_sprite(
        "mirvane_palette", file, index, [&](const AddOn& addon, chosen_sprite& sprite, const sprite_extent&) {
            spr_hdr h;
            if (result read = read_header(*sprite.stream, &h); read.what != outcome::ok)
                return fail(outcome::unreadable, sprite.label, read.message);
            if (result indexed = needs_palette(sprite.label, h); indexed.what != outcome::ok) return indexed;
            // The add-on accepted the palette: at most 2048 bytes.
            std::vector<unsigned char> palette(palette_bytes_of(h));
            if (!palette.empty() && sprite.stream->ReadAt(SPRITE_HEADER_SIZE, palette.data(),
                                                          palette.size()) != ssize_t(palette.size()))
                return fail(outcome::unreadable, sprite.label, "the palette could not be read again");
            const std::vector<unsigned char> row = index_row_sprite(h, palette);
            BMemoryIO stream(row.data(), row.size());
            uint32 got = 0;
            rgba_rows sink;
            sink.start = [&](uint32 width, uint32 height) { return width <= 256 && height == 1; };
            sink.row = [&](uint32, const unsigned char* rgba) {
                for (uint32 k = 0; k < (1u << depth_of_sprite(h)); ++k)
                    std::memcpy(rgb + k * 3, rgba + k * 4, 3);
                got = 1u << depth_of_sprite(h);
                return true;
            };
            if (result made = translate_rows(addon, stream, sprite.label, no_memory_budget, sink);
                made.what != outcome::ok)
                return made;
            *colours = got;
            return result{};
        });
    return capi::report(r, error);
}

int mirvane_decode_png(const mirvane_file* file, uint32_t index, mirvane_sink sink, void* context,
                       mirvane_error** error)
{
    if (sink == nullptr) return capi::report(capi::misuse("mirvane_decode_png", "sink"), error);
    const result r = with_sprite(
        "mirvane_decode_png", file, index,
        [&](const AddOn& addon, chosen_sprite& sprite, const sprite_extent& extent) {
            // The add-on's bitmap; rows are encoded as they come.
            if (result budget = judged(*file, extent, 1, sprite.label); budget.what != outcome::ok)
                return budget;
            const png_sink pieces = [&](const void* data, size_t size) {
                return sink(context, data, size) != 0;
            };
            return translate_png(addon, *sprite.stream, sprite.label, file->budget, pieces);
        });
    return capi::report(r, error);
}

int mirvane_png_bytes(const mirvane_file* file, uint32_t index, mirvane_bytes** out, mirvane_error** error)
{
    if (out == nullptr) return capi::report(capi::misuse("mirvane_png_bytes", "place for the bytes"), error);
    *out = nullptr;
    auto* bytes = new (std::nothrow) mirvane_bytes;
    if (bytes == nullptr) return capi::report({outcome::no_memory, no_memory_text}, error);
    const int code = mirvane_decode_png(
        file, index,
        [](void* context, const void* data, size_t size) {
            auto& into = static_cast<mirvane_bytes*>(context)->data;
            const auto* p = static_cast<const unsigned char*>(data);
            try {
                into.insert(into.end(), p, p + size);
            } catch (const std::bad_alloc&) {
                return 0;
            } catch (const std::length_error&) {
                return 0;
            }
            return 1;
        },
        bytes, error);
    if (code != MIRVANE_OK) {
        delete bytes;
        return code;
    }
    *out = bytes;
    return code;
}
}
