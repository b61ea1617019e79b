// SPDX-License-Identifier: MIT
// What a first sprite's header announces, read as the add-on identifies
// it, and the memory its decoding takes against what a host allows.
#ifndef HOST_SPRITE_EXTENT_H
#define HOST_SPRITE_EXTENT_H

#include <string>

#include "addon.h"
#include "diagnosis.h"
#include "pixel_shape.h"
#include "recording_stream.h"
#include "sprite_file.h"

// The file header and the first sprite's, then the largest palette: all
// that Identify reads.
constexpr size_t identify_bytes = SPRITE_HEADER_SIZE + SPRITE_MAX_PALETTE_BYTES;

// No ceiling on what a decoding may take.
constexpr uint64 no_memory_budget = 0;
// Hosts inside other programs: far beyond any real sprite (16384 x 16384
// pixels in full colour take a quarter of it), so that only a file made to
// exhaust the viewer's memory meets it.
constexpr uint64 in_process_memory_budget = uint64(1) << 30;
// Thumbnailers run unasked on every download: enough for an 8192 x 8192
// sprite in full colour, larger than any machine that made sprites could
// show, and small beside the memory of the desktop they run on.
constexpr uint64 thumbnail_memory_budget = uint64(512) << 20;

// What the first sprite's header announces.
struct sprite_extent {
    uint32 width = 0;
    uint32 height = 0;
    uint64 file_bytes = 0; // from the file's start to the first sprite's end
    pixel_shape shape;     // how its pixels lie on its screen
    uint32 bpp = 0;        // bits per pixel
    bool masked = false;
};

// Identifies `in` from its start as `translator` would for a translation,
// filling `info`, and reads the extent its header announces.
result identify_extent(const AddOn& translator, RecordingStream& in, const std::string& name,
                       translator_info* info, sprite_extent* extent);

// Where the first sprite of a file ends, from the file's start, for the
// `next_offset` its header states.
constexpr uint64 file_bytes_of(uint32 next_offset)
{
    return SPRITE_START + uint64(next_offset);
}

// The most memory a decoding takes: the add-on's copy of the sprite's
// words and `images` images of 4 bytes a pixel.
uint64 decoding_bytes(const sprite_extent& extent, uint32 images);

// Refuses, as too large, a decoding needing more than `budget` bytes
// (none with no_memory_budget).
result within_budget(const sprite_extent& extent, uint64 needed, uint64 budget, const std::string& name);

#endif
