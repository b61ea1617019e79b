// SPDX-License-Identifier: MIT
// A sprite's palette indices and colours, learned from the add-on itself:
// it decodes a copy of the sprite whose palette gives each index a colour
// that names it (red the index), without its mask, and a row of every
// index in the sprite's own palette and mode. No pixel is read here.
#ifndef HOST_CAPI_CODED_SPRITE_H
#define HOST_CAPI_CODED_SPRITE_H

#include <string>
#include <vector>

#include <DataIO.h>

#include "SpriteFile.h"

// The first sprite of a one-sprite stream, seen with its palette replaced
// by one coding each index in its red, its mask and alpha flag left out:
// the header and palette made here, the image read from the stream where
// it lies. For a sprite of up to 8 bits that the add-on accepted.
class IndexCodedIO : public BPositionIO {
  public:
    IndexCodedIO(BPositionIO& base, const spr_hdr& header);
    // False when the copy would not fit the format's 32-bit sizes.
    bool Fits() const { return fFits; }

    ssize_t ReadAt(off_t64 position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t64, const void*, size_t) override { return B_NOT_SUPPORTED; }
    off_t64 Seek(off_t64 position, uint32 seek_mode) override;
    off_t64 Position() const override { return fPosition; }
    status_t GetSize(off_t64* size) const override;

  private:
    BPositionIO& fBase;
    uint64 fImageAt = 0;              // where the image lies in the base
    uint64 fLength = 0;               // of the copy
    std::vector<unsigned char> fHead; // file header, sprite header, palette
    off_t64 fPosition = 0;
    bool fFits = false;
};

// The bits a pixel of the sprite of `header` takes, its alpha flag aside;
// -1 for none.
int32 depth_of_sprite(const spr_hdr& header);

// A one-sprite file of one row holding each of the sprite's 2^depth
// indices in turn, with its mode and the palette bytes it has
// (`palette`): what the add-on shows each index as.
std::vector<unsigned char> index_row_sprite(const spr_hdr& header, const std::vector<unsigned char>& palette);

#endif
