// SPDX-License-Identifier: MIT
// Reading through the C interface: its functions over the reading every
// host of it shares (sprite_reading), each failure left in the caller's
// record of it.
#include <new>

#include "SpriteLayout.h"
#include "SpriteMask.h"
#include "capi_support.h"
#include "mirvane.h"
#include "sprite_reading.h"

extern "C" {

// Opens sprite files from a path or from memory and reads them through C handles: the list of
// sprites, their details, and their pixels as rows, RGBA, indices or PNG. Most functions pass
// their arguments to a capi function along with their own name for messages, and capi::report
// makes the code and error record. Callbacks from C are wrapped as C++ function objects that live
// for the length of one call. A handle is opened first and ends with mirvane_close.
int mirvane_open(const char* path, mirvane_file** out, mirvane_error** error)
{
    return capi::report(capi::open_path(path, out), error);
}

// Passes true so that the handle keeps its own copy of the bytes; the caller may release its
// buffer after the call.
int mirvane_open_bytes(const void* data, uint64_t size, mirvane_file** out, mirvane_error** error)
{
    return capi::report(capi::open_bytes(data, size, true, out), error);
}

// Passes false, so no copy is kept: the caller's buffer must stay in place and unchanged until
// mirvane_close.
int mirvane_open_view(const void* data, uint64_t size, mirvane_file** out, mirvane_error** error)
{
    return capi::report(capi::open_bytes(data, size, false, out), error);
}

void mirvane_close(mirvane_file* file)
{
    delete file;
}

void mirvane_set_label(mirvane_file* file, const char* label)
{
    capi::set_label(file, label);
}

// Replaces the default of in_process_memory_budget for later calls on this handle,
// mirvane_write_png among them.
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
    return capi::report(capi::list_status(file, "mirvane_list_status"), error);
}

int mirvane_sprite_info(const mirvane_file* file, uint32_t index, mirvane_sprite* out, mirvane_error** error)
{
    return capi::report(capi::sprite_info(file, index, "mirvane_sprite_info", out), error);
}

int mirvane_decode_rows(const mirvane_file* file, uint32_t index, const mirvane_rows* rows,
                        mirvane_error** error)
{
    // `start` is required, but either of `place` and `row` is enough, and both may be given.
    if (rows == nullptr || rows->start == nullptr || (rows->place == nullptr && rows->row == nullptr))
        return capi::report(capi::misuse("mirvane_decode_rows", "start, and place or row,"), error);
    rgba_rows sink;
    sink.start = [&](uint32 width, uint32 height) { return rows->start(rows->context, width, height) != 0; };
    // Set when the caller gave the callback, so an empty std::function tells the decoder that it
    // is absent. The same holds for `row` below.
    if (rows->place != nullptr) sink.place = [&](uint32 y) { return rows->place(rows->context, y); };
    if (rows->row != nullptr)
        sink.row = [&](uint32 y, const unsigned char* rgba) {
            return rows->row(rows->context, y, rgba) != 0;
        };
    return capi::report(capi::decode_rows(file, index, sink, "mirvane_decode_rows"), error);
}

int mirvane_decode_rgba(const mirvane_file* file, uint32_t index, uint8_t* out, uint64_t stride,
                        uint64_t size, mirvane_error** error)
{
    return capi::report(capi::decode_rgba(file, index, out, stride, size, "mirvane_decode_rgba"), error);
}

int mirvane_decode_indices(const mirvane_file* file, uint32_t index, uint8_t* out, uint64_t stride,
                           uint64_t size, mirvane_error** error)
{
    return capi::report(capi::decode_indices(file, index, out, stride, size, "mirvane_decode_indices"),
                        error);
}

int mirvane_palette(const mirvane_file* file, uint32_t index, uint8_t rgb[256 * 3], uint32_t* colours,
                    mirvane_error** error)
{
    return capi::report(capi::palette(file, index, rgb, colours, "mirvane_palette"), error);
}

int mirvane_decode_png(const mirvane_file* file, uint32_t index, mirvane_sink sink, void* context,
                       mirvane_error** error)
{
    if (sink == nullptr) return capi::report(capi::misuse("mirvane_decode_png", "sink"), error);
    // The C sink answers nonzero to go on; 0 becomes false, which stops the encoding.
    const png_sink pieces = [&](const void* data, size_t size) { return sink(context, data, size) != 0; };
    return capi::report(capi::decode_png(file, index, pieces, "mirvane_decode_png"), error);
}

int mirvane_png_bytes(const mirvane_file* file, uint32_t index, mirvane_bytes** out, mirvane_error** error)
{
    if (out == nullptr) return capi::report(capi::misuse("mirvane_png_bytes", "place for the bytes"), error);
    *out = nullptr;
    auto* bytes = new (std::nothrow) mirvane_bytes;
    if (bytes == nullptr) return capi::report({outcome::no_memory, no_memory_text}, error);
    // Collects the PNG by being a sink itself. The lambda captures nothing, so it can serve as a
    // plain C callback, and the record travels through `context`.
    const int code = mirvane_decode_png(
        file, index,
        [](void* context, const void* data, size_t size) {
            auto& into = static_cast<mirvane_bytes*>(context)->data;
            const auto* p = static_cast<const unsigned char*>(data);
            // Running out of memory is caught inside the callback and answered with 0, so it ends
            // the encoding like any other sink's refusal.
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
    // Drops a half-filled record; `*out` is still null from the start of the call.
    if (code != MIRVANE_OK) {
        delete bytes;
        return code;
    }
    *out = bytes;
    return code;
}
}
