// SPDX-License-Identifier: MIT
// A stream seen no further than a first sprite's end, as a one-sprite
// file handed over alone would be: what lies past it reads as the end.
#ifndef HOST_SPRITE_EXTENT_IO_H
#define HOST_SPRITE_EXTENT_IO_H

#include "view_stream.h"

class SpriteExtentIO : public ViewIO {
  public:
    // The first `extent` bytes of `source`, which must outlive the view.
    SpriteExtentIO(BPositionIO& source, uint64 extent) : fSource(source), fExtent(extent) {}

    ssize_t ReadAt(off_t64 position, void* buffer, size_t size) override;
    // The source's size, or the extent where the source goes on.
    status_t GetSize(off_t64* size) const override;

  private:
    BPositionIO& fSource;
    const uint64 fExtent;
};

#endif
