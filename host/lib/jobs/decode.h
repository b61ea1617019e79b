// SPDX-License-Identifier: MIT
// The first sprite of a stream as an RGBA image, through the loaded add-on
// as the platform would call it: what the desktop hosts and thumbnails use.
#ifndef HOST_DECODE_H
#define HOST_DECODE_H

#include <string>
#include <vector>

#include <DataIO.h>

#include "addon.h"
#include "bitmap_rgba.h"
#include "diagnosis.h"
#include "sprite_extent.h"

// Identifies the first sprite of `source`, as the host hands it to the
// add-on (see HandedSprite), and reads its extent; with `info`, what
// Identify said is kept there.
result sprite_extent_of(const AddOn& translator, BPositionIO& source, const std::string& name,
                        sprite_extent* extent, translator_info* info = nullptr);

// Identifies and translates `source`, from its start and as the host
// hands it to the add-on, into `out`; the add-on writes the colour space
// it was loaded with (B_RGBA32 keeps every colour and the mask), and an
// alpha mask gives its alpha as it is where that space has transparency. A sprite whose decoding would take
// more than `budget` bytes, with the `held` bytes the caller already keeps for it (a copy of the sprite), is
// refused before anything is allocated. On failure the result says why, naming `name`. With `extent`, what
// the header announced is kept there too.
result decode_to_rgba(const AddOn& translator, BPositionIO& source, const std::string& name, rgba_bitmap* out,
                      uint64 budget = no_memory_budget, sprite_extent* extent = nullptr, uint64 held = 0);

#endif
