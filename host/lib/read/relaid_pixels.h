// SPDX-License-Identifier: MIT
// How a sprite the add-on does not read as it is gets re-laid as one it
// reads: the one table-driven step every host goes through (see
// HandedSprite). A numbered mode past 28, a RISC OS 5 word or a new
// type's pixels become a new-format sprite of a depth the add-on reads:
// palette images keep their words, other pixels become 32-bit words with
// each channel widened to 8 bits (SpriteTypes.h's table says where each
// lies). Every mask becomes one at the image's depth, and alpha, from an
// alpha mask or the pixels' own, is carried beside.
//
// Where a host makes RGBA the colours are those RISC OS shows: a sprite
// without a palette gets the one RISC OS shows it in written in, and
// 16-bit pixels are widened too. The raw bitmap stream keeps the add-on's
// own colours for every sprite it reads as it is.
#ifndef HOST_RELAID_PIXELS_H
#define HOST_RELAID_PIXELS_H

#include <vector>

#include <SupportDefs.h>

#include "SpriteFile.h"
#include "SpriteMask.h"
#include "SpritePalettes.h"
#include "SpriteRules.h"
#include "SpriteTypes.h"

// A pixel shows from this alpha on (its mask or its own): every pixel that
// shows at all keeps its colour and only alpha 0 is transparent.
constexpr uint8 ALPHA_SHOWN_FROM = 1;

struct relay_plan {
    word_reading word; // the sprite's mode word as hosts read it
    mask_kind mask = mask_kind::none;
    sprite_measure measure; // of the sprite as it is
    uint32 handed_mode = 0; // the word handed to the add-on
    bool widened = false;   // pixels re-laid as 32-bit words
    bool palette_written = false;
    bool alpha = false;       // alpha carried beside: from the mask or the pixels
    bool handed_mask = false; // the handed sprite has a mask plane
    bool as_is = false;       // the add-on reads the sprite itself
};

// Plans the handing of the sprite of header `h` (its first offset 16):
// `shown` for colours as RISC OS shows them. The rule it breaks when hosts
// do not read it; none with `plan` filled. A sprite the add-on reads as
// it is is planned as_is before its sizes are checked: the add-on judges it.
broken_rule plan_relay(const spr_hdr& h, bool shown, relay_plan* plan);

// The handed sprite's words a row and its palette's bytes.
uint64 handed_row_words(const spr_hdr& h, const relay_plan& plan);
uint32 handed_palette_bytes(const relay_plan& plan);

// Writes the handed palette into `out` (handed_palette_bytes of it) from
// the sprite's own, `palette`.
void write_handed_palette(const relay_plan& plan, const unsigned char* palette, unsigned char* out);

// The handed image and mask planes (`mask_out` null without a mask) from
// the sprite's image and mask planes (`mask` null without one; `image`
// may be `image_out` where the pixels are kept), and the
// alpha of every visible pixel into `alpha` when the plan carries it.
void relay_planes(const spr_hdr& h, const relay_plan& plan, const unsigned char* image,
                  const unsigned char* mask, unsigned char* image_out, unsigned char* mask_out, uint8* alpha);

#endif
