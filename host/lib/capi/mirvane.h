/* SPDX-License-Identifier: MIT */
/* The host library as plain C, for hosts written in other languages
 * (Python through ctypes, GIMP's plug-in in C): sprite files opened by path
 * or from bytes, their sprites listed, decoded to RGBA, PNG, palette and
 * pixel indices, and pictures made into sprite files as
 * `riscos-sprite create` makes them. Every answer comes from the add-on and
 * the host library the other hosts use; nothing here reads or writes a
 * sprite on its own.
 *
 * Handles are opaque and freed by their own function. Every function that
 * can fail returns a mirvane_code; where it is given an `error`, a failure
 * leaves there a record of the code and the host's words ("NAME: reason",
 * the same as the command line prints), which the caller frees with
 * mirvane_error_free; success leaves it NULL. A record that could not be
 * had for lack of memory is NULL too: the code still says what failed.
 * Nothing is thrown, printed or exited. A file may be read from several
 * threads at once; an area is one thread's at a time. */
#ifndef MIRVANE_H
#define MIRVANE_H

#include "mirvane_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define MIRVANE_API __attribute__((visibility("default")))
#else
#define MIRVANE_API
#endif

/* The interface this library offers (MIRVANE_INTERFACE_VERSION when it was
 * built) and the project's version, "1.0.0". */
MIRVANE_API uint32_t mirvane_interface_version(void);
MIRVANE_API const char* mirvane_version(void);

/* The code's name as programs see it: "ok", "not_sprite", "truncated", ... */
MIRVANE_API const char* mirvane_code_name(int code);

MIRVANE_API int mirvane_error_code(const mirvane_error* error);
/* "NAME: reason", in UTF-8. */
MIRVANE_API const char* mirvane_error_message(const mirvane_error* error);
/* The reason in a few words, for a small space ("text mode 3"). */
MIRVANE_API const char* mirvane_error_brief(const mirvane_error* error);
MIRVANE_API void mirvane_error_free(mirvane_error* error);

/* Bytes made here: a sprite file, a PNG image. */
MIRVANE_API const uint8_t* mirvane_bytes_data(const mirvane_bytes* bytes);
MIRVANE_API uint64_t mirvane_bytes_size(const mirvane_bytes* bytes);
MIRVANE_API void mirvane_bytes_free(mirvane_bytes* bytes);

/* Loads the add-on now rather than at the first decoding (it is loaded
 * once for the process, in full colour, the user's setting neither read
 * nor changed); says why it cannot be. */
MIRVANE_API int mirvane_load(mirvane_error** error);

/* ---- Reading ---------------------------------------------------------- */

/* Opens the regular file at `path` and lists its sprites from their
 * headers, reading it where it lies; messages name it by `path`. A pipe or
 * a device is refused. */
MIRVANE_API int mirvane_open(const char* path, mirvane_file** out, mirvane_error** error);
/* The same for `size` bytes in memory: mirvane_open_bytes copies them,
 * mirvane_open_view reads them where they are, and they must then outlive
 * the file. Messages name sprites "sprite INDEX NAME". */
MIRVANE_API int mirvane_open_bytes(const void* data, uint64_t size, mirvane_file** out,
                                   mirvane_error** error);
MIRVANE_API int mirvane_open_view(const void* data, uint64_t size, mirvane_file** out, mirvane_error** error);
MIRVANE_API void mirvane_close(mirvane_file* file);

/* What messages name the file by from now on ("" or NULL for none). */
MIRVANE_API void mirvane_set_label(mirvane_file* file, const char* label);
/* The most one decoding may take, judged from the sprite's header before
 * anything is allocated: 1 GiB unless set, as for the desktop's loaders;
 * 0 for no limit. */
MIRVANE_API void mirvane_set_memory_budget(mirvane_file* file, uint64_t bytes);

/* The sprites listed. */
MIRVANE_API uint32_t mirvane_count(const mirvane_file* file);
/* MIRVANE_OK when the list is whole; else why it ended early (a broken
 * next_offset, another image format), with the sprites before it listed.
 * A sprite cut short by the end of the file is then the one at index
 * mirvane_count, which answers MIRVANE_TRUNCATED. */
MIRVANE_API int mirvane_list_status(const mirvane_file* file, mirvane_error** error);

/* The sprite at `index`: its record, and MIRVANE_OK where the add-on reads
 * it; else the refusal (the record's name fields still filled where the
 * sprite is listed). Index mirvane_count answers for a sprite cut short;
 * on a file listing none, index 0 is the file as the add-on reads it, so
 * that the refusal names the rule it breaks. */
MIRVANE_API int mirvane_sprite_info(const mirvane_file* file, uint32_t index, mirvane_sprite* out,
                                    mirvane_error** error);

/* Sprite `index` in full colour, the mask as alpha (not premultiplied):
 * height rows of width pixels of R, G, B, A, `stride` bytes apart (0 for
 * width * 4), written straight into `out`, which holds `size` bytes. */
MIRVANE_API int mirvane_decode_rgba(const mirvane_file* file, uint32_t index, uint8_t* out, uint64_t stride,
                                    uint64_t size, mirvane_error** error);

/* The same, its rows handed to `rows` (see mirvane_rows) as they are made. */
MIRVANE_API int mirvane_decode_rows(const mirvane_file* file, uint32_t index, const mirvane_rows* rows,
                                    mirvane_error** error);

/* A sprite of up to 8 bits as its pixels' palette indices, a byte a pixel
 * whatever its mask, rows `stride` bytes apart (0 for width). */
MIRVANE_API int mirvane_decode_indices(const mirvane_file* file, uint32_t index, uint8_t* out,
                                       uint64_t stride, uint64_t size, mirvane_error** error);

/* The colours of a sprite of up to 8 bits, as the add-on shows its
 * indices: R, G, B of each of its `colours` entries (2^depth; a stored
 * palette of 16 or 64 entries widened to 256, a missing one the mode's own). */
MIRVANE_API int mirvane_palette(const mirvane_file* file, uint32_t index, uint8_t rgb[256 * 3],
                                uint32_t* colours, mirvane_error** error);

/* The sprite as an 8-bit RGBA PNG image with pHYs for pixels that are not
 * square, handed to `sink` in pieces as it is made (a zero from it stops
 * the encoding), or whole in `out`. */
MIRVANE_API int mirvane_decode_png(const mirvane_file* file, uint32_t index, mirvane_sink sink, void* context,
                                   mirvane_error** error);
MIRVANE_API int mirvane_png_bytes(const mirvane_file* file, uint32_t index, mirvane_bytes** out,
                                  mirvane_error** error);
/* The PNG written to `path` as `riscos-sprite convert` writes one: whole
 * or not at all. */
MIRVANE_API int mirvane_write_png(const mirvane_file* file, uint32_t index, const char* path,
                                  mirvane_error** error);

/* The name `riscos-sprite convert` gives the PNG of sprite `index` of the
 * file `input`, without a folder: "X.png" for the first sprite alone
 * (`all` zero), "X-INDEX-NAME.png" for one of every sprite (`all`), the
 * index with leading zeros to the width of the largest. The length, or
 * the length wanted when `out` (holding `size` bytes) is too small. */
MIRVANE_API size_t mirvane_png_name(const mirvane_file* file, uint32_t index, const char* input, int all,
                                    char* out, size_t size);

/* ---- Making ----------------------------------------------------------- */

/* The form of `riscos-sprite create --pixels keep-shape` without other
 * options. */
MIRVANE_API void mirvane_form_init(mirvane_form* form);
/* Why the form cannot be, whatever the picture. */
MIRVANE_API int mirvane_form_check(const mirvane_form* form, mirvane_error** error);
/* The colours of a RISC OS palette file, or of the first sprite of a
 * sprite file, as `--palette FILE` takes them, given to `form`. */
MIRVANE_API int mirvane_form_palette_from(mirvane_form* form, const void* data, uint64_t size,
                                          mirvane_error** error);

/* A name RISC OS holds, made from any text (a file's name without its
 * folder and suffix), into `out`. */
MIRVANE_API void mirvane_sprite_name_from(const char* text, char out[MIRVANE_NAME_BYTES]);

/* The pictures as a sprite file in `form` (NULL for the default), byte for
 * byte what `riscos-sprite create` writes of them with the same options
 * (`--pixels keep-shape` unless the form says as-is); two of one name are
 * refused. */
MIRVANE_API int mirvane_encode(const mirvane_picture* pictures, uint32_t count, const mirvane_form* form,
                               mirvane_bytes** out, mirvane_error** error);

/* A sprite file being made or changed: its sprites in order, every one
 * kept copied as it stands. */
MIRVANE_API int mirvane_area_new(mirvane_area** out, mirvane_error** error);
/* The sprites of a file whose header and sprites agree, with nothing after
 * its last sprite: changing any other would lose part of it. */
MIRVANE_API int mirvane_area_read(const void* data, uint64_t size, mirvane_area** out, mirvane_error** error);
MIRVANE_API int mirvane_area_read_file(const char* path, mirvane_area** out, mirvane_error** error);
MIRVANE_API void mirvane_area_free(mirvane_area* area);
MIRVANE_API uint32_t mirvane_area_count(const mirvane_area* area);
/* Sprite `index`'s name in UTF-8 into `out`; false past the end. */
MIRVANE_API int mirvane_area_name(const mirvane_area* area, uint32_t index,
                                  char out[MIRVANE_PRINTABLE_BYTES]);
/* The picture made a sprite in `form` (NULL for the default), in place of
 * the one of its name or after the others; `replaced`, when given, says
 * which. */
MIRVANE_API int mirvane_area_add(mirvane_area* area, const mirvane_picture* picture, const mirvane_form* form,
                                 int* replaced, mirvane_error** error);
/* Every sprite of a sprite file, copied as it is, each in place of one of
 * its name or after the others; `replaced` counts those put in place. */
MIRVANE_API int mirvane_area_add_sprites(mirvane_area* area, const void* data, uint64_t size,
                                         uint32_t* replaced, mirvane_error** error);
/* By name, whatever its case, as RISC OS finds sprites. */
MIRVANE_API int mirvane_area_remove(mirvane_area* area, const char* name, mirvane_error** error);
MIRVANE_API int mirvane_area_rename(mirvane_area* area, const char* from, const char* to,
                                    mirvane_error** error);
MIRVANE_API int mirvane_area_bytes(const mirvane_area* area, mirvane_bytes** out, mirvane_error** error);
/* The file written to `path` whole or not at all, as the command line
 * writes one (a symbolic link followed). */
MIRVANE_API int mirvane_area_write(const mirvane_area* area, const char* path, mirvane_error** error);

#ifdef __cplusplus
}
#endif

#endif
