// SPDX-License-Identifier: MIT
// The first sprite of a stream as RGBA rows handed on as the add-on writes
// them, so that a host that shows a sprite reduced, or keeps it in a form
// of its own, never holds the bitmap stream or a second image.
#ifndef HOST_RGBA_ROWS_H
#define HOST_RGBA_ROWS_H

#include <string>

#include <DataIO.h>

#include "addon.h"
#include "diagnosis.h"
#include "rgba_row_stream.h"

struct prepared_sprite;

// Translates `sprite`, handing its rows to `rows`; on failure says why.
result translate_rows(const AddOn& translator, prepared_sprite& sprite, const rgba_rows& rows);

// Identifies and translates `source` from its start (loaded in B_RGBA32
// or any space), handing its rows to `rows`; on failure says why, naming
// `name`. The sprite the host hands the add-on in its place (see
// HandedSprite) is made within `budget`. With `judged`, what identifying
// the same bytes said already, the header is not judged again: the caller
// judged the memory from the extent beforehand; else the `images` RGBA
// images of its size (the add-on's bitmap among them) that the host and
// its caller keep are judged here.
result translate_rows(const AddOn& translator, BPositionIO& source, const std::string& name, uint64 budget,
                      const rgba_rows& rows, const translator_info* judged = nullptr, uint32 images = 1);

#endif
