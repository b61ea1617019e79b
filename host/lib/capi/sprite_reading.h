// SPDX-License-Identifier: MIT
// Reading through the C interface, for every host on it (the C functions
// of mirvane.h, and the web's module): a file opened and listed once,
// each of its sprites handed to the add-on as the command line hands it.
// `what` names the call in what a misuse or a lack of memory says.
#ifndef HOST_SPRITE_READING_H
#define HOST_SPRITE_READING_H

#include <functional>
#include <string>

#include "capi_support.h"
#include "png_rows.h"
#include "rgba_rows.h"

namespace capi {

// The regular file at `path`, listed, messages naming it by `path`.
result open_path(const char* path, mirvane_file** out);
// `size` bytes at `data`, listed: copied with `copy`, else read where they
// lie, outliving the file.
result open_bytes(const void* data, uint64 size, bool copy, mirvane_file** out);
// What messages name the file by from now on (none for null or "").
void set_label(mirvane_file* file, const char* label);

// Ok when the list of the file's sprites is whole; else why it ended.
result list_status(const mirvane_file* file, const char* what);

// Sprite `index`'s record (see mirvane_sprite_info).
result sprite_info(const mirvane_file* file, uint32 index, const char* what, mirvane_sprite* out);

// Every sprite the file lists, in order, with what the add-on identifies
// of it from its header, or its refusal: all a list of the sprites needs.
// A lack of memory, in `each` too, ends the list.
using identified = std::function<void(uint32 index, const result& r, const sprite_extent& extent)>;
result identify_each(const mirvane_file* file, const char* what, const identified& each);

// Sprite `index` decoded, its RGBA rows handed to `rows`; `facts`, when
// given, its record once decoded, as sprite_info fills it but for its
// names.
result decode_rows(const mirvane_file* file, uint32 index, const rgba_rows& rows, const char* what,
                   mirvane_sprite* facts = nullptr);
// The same into `out`, `size` bytes in rows `stride` apart (0: width * 4).
result decode_rgba(const mirvane_file* file, uint32 index, uint8* out, uint64 stride, uint64 size,
                   const char* what);
// Its colour numbers into `out`, a byte a pixel (stride 0: the width).
result decode_indices(const mirvane_file* file, uint32 index, uint8* out, uint64 stride, uint64 size,
                      const char* what);
// The colour of each of its 2^depth numbers, red, green and blue, in
// `rgb`, `colours` of them.
result palette(const mirvane_file* file, uint32 index, uint8* rgb, uint32* colours, const char* what);
// Its 8-bit RGBA PNG image, handed to `sink` in pieces as it is made.
result decode_png(const mirvane_file* file, uint32 index, const png_sink& sink, const char* what);

} // namespace capi

#endif
