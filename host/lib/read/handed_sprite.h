// SPDX-License-Identifier: MIT
// The first sprite of a stream as the host hands it to the add-on. The
// add-on reads old screen modes 0-28 and new-format types 1-7, every mask
// at the image's depth. Any other sprite a host reads (a one-bit or alpha
// mask, a numbered mode past 28, a RISC OS 5 word, a type of 16 or 24
// bits the add-on lacks) is re-laid as one it reads (see relaid_pixels.h)
// in a one-sprite file of the host's own; and so is one whose colours
// RISC OS shows otherwise than the add-on, where the host asks for them.
// The add-on still converts every pixel; alpha is kept beside for the
// hosts that make RGBA.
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
#include "relaid_pixels.h"
#include "sprite_extent_io.h"

class HandedSprite {
  public:
    // Looks at the first sprite of `source`. A sprite the add-on reads as
    // it is stays in `source`, seen up to its end. Otherwise the host's
    // file is made: from the header and palette alone (all that
    // identifying reads), or whole with `whole`, its buffers counted
    // against `budget` with what decoding it into `images` RGBA images
    // takes and the `held` bytes the caller keeps for it. A sprite that
    // breaks the host's rules for such masks is refused, the result
    // naming the rule. With `shown`, colours are those RISC OS shows;
    // without, the add-on's own wherever it reads the sprite as it is.
    result Make(BPositionIO& source, const std::string& name, bool whole, uint64 budget, uint32 images,
                uint64 held = 0, bool shown = true);

    // The stream to hand the add-on: the source's view or the host's file.
    BPositionIO& Stream() const { return *fStream; }
    // The alpha of each visible pixel, row by row; empty unless the sprite
    // has an alpha mask and was made whole.
    const std::vector<uint8>& Alpha() const { return fAlpha; }
    // The bits a pixel of the sprite as it is; 0 when handed as it is.
    uint32 Depth() const { return fDepth; }
    // The memory the host's file and alpha take.
    uint64 Bytes() const { return fFile.size() + fAlpha.size(); }

  private:
    BPositionIO* fStream = nullptr;
    // The source up to the first sprite's end.
    std::unique_ptr<SpriteExtentIO> fBounded;
    std::vector<unsigned char> fFile;
    std::unique_ptr<BMemoryIO> fMemory;
    std::vector<uint8> fAlpha;
    uint32 fDepth = 0;
};

#endif
