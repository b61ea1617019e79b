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

// Identifies the first sprite of `source`, as the host hands it to the
// add-on (see HandedSprite), and reads its extent; with `info`, what
// Identify said is kept there.
result sprite_extent_of(const AddOn& translator, BPositionIO& source, const std::string& name,
                        sprite_extent* extent, translator_info* info = nullptr);

// The most memory a decoding takes: the add-on's copy of the sprite's
// words and `images` images of 4 bytes a pixel.
uint64 decoding_bytes(const sprite_extent& extent, uint32 images);

// Refuses, as too large, a decoding needing more than `budget` bytes
// (none with no_memory_budget).
result within_budget(const sprite_extent& extent, uint64 needed, uint64 budget, const std::string& name);

// Identifies and translates `source`, from its start and as the host
// hands it to the add-on, into `out`; the add-on writes the colour space
// it was loaded with (B_RGBA32 keeps every colour and the mask), and an
// alpha mask gives its alpha as it is where that space has transparency. A sprite whose decoding would take
// more than `budget` bytes, with the `held` bytes the caller already keeps for it (a copy of the sprite), is
// refused before anything is allocated. On failure the result says why, naming `name`. With `extent`, what
// the header announced is kept there too.
result decode_to_rgba(const AddOn& translator, BPositionIO& source, const std::string& name, rgba_bitmap* out,
                      uint64 budget = no_memory_budget, sprite_extent* extent = nullptr, uint64 held = 0);

// The bytes of a sprite file as they arrive, keeping only those up to the
// first sprite's end: the add-on reads nothing beyond it, so a long tail
// costs no memory.
class FirstSpriteBytes {
  public:
    // Keeps what of `bytes` the first sprite needs; false when memory ran
    // out.
    bool Add(const void* bytes, size_t size);
    // Makes room for the whole first sprite at once, so that its bytes are
    // never copied as they grow; for a sprite whose size was judged
    // within the memory allowed. False when memory ran out.
    bool Reserve();
    // All the first sprite's bytes are in; more would be dropped.
    bool Complete() const { return fData.size() >= fWanted; }
    // What is still wanted, at most `most`.
    size_t Wanted(size_t most) const;
    // All that Identify reads is in, or the whole first sprite.
    bool Judgeable() const { return fData.size() >= identify_bytes || Complete(); }
    const std::vector<unsigned char>& Data() const { return fData; }
    // Lets the bytes go: nothing more is added or read.
    void Release() { std::vector<unsigned char>().swap(fData); }

  private:
    std::vector<unsigned char> fData;
    uint64 fWanted = ~uint64(0); // unknown until the sprite's size is in
};

#endif
