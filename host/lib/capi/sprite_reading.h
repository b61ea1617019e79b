// SPDX-License-Identifier: MIT
// Reading through the C interface, for every host on it (the C functions
// of mirvane.h, and the web's module): a file opened and listed once,
// each of its sprites handed to the add-on as the command line hands it.
// `what` names the call in what a misuse or a lack of memory says.
#ifndef HOST_SPRITE_READING_H
#define HOST_SPRITE_READING_H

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

// Sprite `index` decoded, its RGBA rows handed to `rows`; `info`, when
// given, its record once decoded.
result decode_rows(const mirvane_file* file, uint32 index, const rgba_rows& rows, const char* what,
                   mirvane_sprite* info = nullptr);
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
