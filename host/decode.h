// SPDX-License-Identifier: MIT
// The first sprite of a stream as an RGBA image, through the loaded add-on
// as the platform would call it: what the desktop hosts and thumbnails use.
#ifndef HOST_DECODE_H
#define HOST_DECODE_H

#include <string>

#include <DataIO.h>

#include "addon.h"
#include "bitmap_rgba.h"
#include "diagnosis.h"

// Identifies and translates `source`, from its start, into `out`; the
// add-on writes the colour space it was loaded with (B_RGBA32 keeps every
// colour and the mask). On failure the result says why, naming `name`.
result decode_to_rgba(const AddOn& translator, BPositionIO& source, const std::string& name,
                      rgba_bitmap* out);

// The width and height the header announces, without translating.
result sprite_size(const AddOn& translator, BPositionIO& source, const std::string& name, uint32* width,
                   uint32* height);

#endif
