// SPDX-License-Identifier: MIT
#include "first_sprite_bytes.h"

#include <algorithm>
#include <new>

// Gathers a sprite file's bytes until the first sprite's end, which Add learns from the header
// once enough has come; until then fWanted is the largest uint64 and everything offered is kept.
bool FirstSpriteBytes::Add(const void* bytes, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    const size_t take = Wanted(size);
    try {
        fData.insert(fData.end(), p, p + take);
    } catch (const std::bad_alloc&) {
        return false;
    }
    spr_hdr header;
    if (fWanted == ~uint64(0) && read_sprite_header(fData.data(), fData.size(), &header)) {
        fWanted = file_bytes_of(header.next_offset);
        // What came with the size but lies past the sprite goes.
        if (fData.size() > fWanted) fData.resize(size_t(fWanted));
    }
    return true;
}

bool FirstSpriteBytes::Reserve()
{
    // With the size unknown there is nothing to reserve, which is no failure.
    if (fWanted == ~uint64(0) || fWanted > SIZE_MAX) return true;
    try {
        fData.reserve(size_t(fWanted));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

size_t FirstSpriteBytes::Wanted(size_t most) const
{
    // Keeps the subtraction below from wrapping.
    if (fData.size() >= fWanted) return 0;
    return size_t(std::min<uint64>(most, fWanted - fData.size()));
}
