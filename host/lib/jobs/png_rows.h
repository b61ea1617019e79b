// SPDX-License-Identifier: MIT
// The first sprite of a stream as a PNG image, encoded row by row as the
// add-on writes its bitmap stream: neither the stream nor an RGBA image is
// ever held whole.
#ifndef HOST_PNG_ROWS_H
#define HOST_PNG_ROWS_H

#include <string>

#include <DataIO.h>

#include "addon.h"
#include "bitmap_png.h"
#include "diagnosis.h"

// Identifies and translates `source` from its start, as the host hands it
// to the add-on (see HandedSprite), into PNG bytes handed to `sink` as
// they are made; a sink that says no is memory that could not be had. The
// caller judges the memory from the extent beforehand, and the sprite the
// host hands the add-on within `budget`. On failure says why, naming
// `name`.
result translate_png(const AddOn& translator, BPositionIO& source, const std::string& name, uint64 budget,
                     const png_sink& sink);

#endif
