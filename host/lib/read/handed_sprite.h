// SPDX-License-Identifier: MIT
// The first sprite of a stream as the host hands it to the add-on. The
// add-on reads every mask at the image's depth; a new-format sprite's mask
// is one bit a pixel, or 8-bit alpha with the mode word's alpha flag,
// which the add-on refuses. For those the host makes a one-sprite file of
// its own: the header, palette and image as they are, the alpha flag
// clear, and the mask re-laid at the image's depth and size, every bit of
// a pixel set where it shows and clear where it does not (for alpha, shown
// from ALPHA_SHOWN_FROM on). The add-on still converts every pixel; the
// alpha bytes are kept for the hosts that make RGBA.
//
// Either way the add-on sees no byte past the first sprite's end, as
// when a file's sprites are handed over one by one: a mask placed beyond
// the sprite is found short, never read from the next sprite.
#ifndef HOST_HANDED_SPRITE_H
#define HOST_HANDED_SPRITE_H

#include <memory>
#include <string>
#include <vector>

#include <DataIO.h>

#include "SpriteMask.h"
#include "diagnosis.h"
#include "sprite_extent_io.h"

// An alpha mask re-laid as a mask at the image's depth: a pixel counts as
// shown from this alpha on, so that every pixel that shows at all keeps
// its colour and only alpha 0 is transparent.
constexpr uint8 ALPHA_SHOWN_FROM = 1;

class HandedSprite {
  public:
    // Looks at the first sprite of `source`. A sprite the add-on reads as
    // it is stays in `source`, seen up to its end. Otherwise the host's
    // file is made: from the header and palette alone (all that
    // identifying reads), or whole with `whole`, its buffers counted
    // against `budget` with what decoding it into `images` RGBA images
    // takes and the `held` bytes the caller keeps for it. A sprite that
    // breaks the host's rules for such masks is refused, the result
    // naming the rule.
    result Make(BPositionIO& source, const std::string& name, bool whole, uint64 budget, uint32 images,
                uint64 held = 0);

    // The stream to hand the add-on: the source's view or the host's file.
    BPositionIO& Stream() const { return *fStream; }
    // The alpha of each visible pixel, row by row; empty unless the sprite
    // has an alpha mask and was made whole.
    const std::vector<uint8>& Alpha() const { return fAlpha; }
    // The memory the host's file and alpha take.
    uint64 Bytes() const { return fFile.size() + fAlpha.size(); }

  private:
    BPositionIO* fStream = nullptr;
    // The source up to the first sprite's end.
    std::unique_ptr<SpriteExtentIO> fBounded;
    std::vector<unsigned char> fFile;
    std::unique_ptr<BMemoryIO> fMemory;
    std::vector<uint8> fAlpha;
};

#endif
