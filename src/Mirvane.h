// SPDX-License-Identifier: MIT
// The sprite reader, pixel conversion and bitmap translation behind the
// exported entry points.
#ifndef MIRVANE_MIRVANE_H
#define MIRVANE_MIRVANE_H

#include <DataIO.h>
#include <SupportDefs.h>
#include <TranslationDefs.h>
#include <TranslatorAddOn.h>

#include "SpriteFile.h"
#include "SpritePalettes.h"

class BMessage;
class BRect;
class BView;

// What the platform calls: every name the add-on image exports, declared
// once in the Translation Kit's header (TranslatorAddOn.h), and where each
// is defined here:
// - translatorName ("Mirvane"), translatorInfo, translatorVersion (100,
//   version 1.00), inputFormats (the sprite format) and outputFormats (the
//   bitmap format), each list ending in an all-zero record: Mirvane.cpp;
// - Identify and Translate: Mirvane.cpp;
// - MakeConfig, the settings view: SpriteView.cpp;
// - GetConfigMessage, the setting as "bits/space": PrefsLoader.cpp;
// - int main(), the stand-alone settings program: Main.cpp.

// 'SPRI', the sprite format's type code.
const uint32 SPRITE_FORMAT = 0x53505249;

// What read_header learns about one sprite; it belongs to one call.
struct sprite_state {
    uint32 bpp;   // bits per pixel: 1, 2, 4, 8, 16 or 32
    uint32 pword; // pixels per 32-bit word
    uint32 pmask; // the bits of one pixel
    rgb_triple pal[PALETTE_SIZE];
    uint32 planes;        // 1, or 2 with a mask
    uint32 palette_bytes; // P: the palette's bytes in the file
    uint64 plane_bytes;   // bytes of the image, and of the mask when there is one
    bool palette_short;   // fewer palette bytes could be read than P
    uint32 width;         // W, visible pixels per row, at least 1
    uint32 height;        // H, rows
};

// True when the stream, at its current position, starts a sprite file whose
// first sprite this translator converts; `header` and `state` are then
// filled. Reads the header with one Read and the palette with ReadAt.
bool read_header(BPositionIO* stream, spr_hdr* header, sprite_state* state);

// Output pixel layout of a colour space: 8, 15, 16 or 32 bits; unknown
// spaces get 8-bit pixels.
uint32 output_bpp_of(int32 space);
uint32 output_bytespp_of(uint32 output_bpp);
// Pixels per output row: W padded so that every row is a multiple of 4 bytes.
uint32 row_pixels_of(uint32 width, uint32 output_bpp);

enum class encoding { cmap8, rgb15, rgba15, rgb16, rgb32, rgba32, other };

// Whether an encoding has a transparent value for masked-out pixels.
constexpr bool encoding_has_alpha(encoding e)
{
    return e == encoding::cmap8 || e == encoding::rgba15 || e == encoding::rgba32;
}

// What one translation needs to encode pixels; filled once per call.
struct translation_state {
    const sprite_state* sprite;
    int32 out_space;
    encoding enc;
    uint32 output_bpp;
    uint32 output_bytespp;
    uint32 row_pixels;
    const uint8* index_map; // the system colour map's 15-bit lookup; null but for B_CMAP8
    // Palette entries already encoded in out_space, for depths up to 8 bits.
    uint32 encoded[PALETTE_SIZE];
    // For depths up to 4 bits: the first 16 encoded entries byte by byte,
    // one table per output byte (least significant first), and the
    // transparent value's bytes, as the vector walk looks them up.
    alignas(16) uint8 encoded_planes[4][16];
    // For 8-bit sprites into 8-bit pixels: every encoded entry as its byte.
    alignas(16) uint8 encoded_bytes[PALETTE_SIZE];
    uint8 transparent_bytes[4];
};

void prepare_translation(translation_state* state, const sprite_state* sprite, int32 out_space);

// Encodes one sprite pixel value at `out` in the translation's colour space:
// 1, 2 or 4 bytes, little-endian.
void write_bitmap(const translation_state& state, unsigned char* out, unsigned long value, bool transparent);

#endif
