// SPDX-License-Identifier: MIT
// A sprite file's bytes gathered as they arrive, no further than its
// first sprite's end.
#ifndef HOST_FIRST_SPRITE_BYTES_H
#define HOST_FIRST_SPRITE_BYTES_H

#include <cstddef>
#include <vector>

#include "sprite_extent.h"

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
