// SPDX-License-Identifier: MIT
#include "sprite_extent_io.h"

#include <algorithm>

// Clips a source to its first fExtent bytes, for reads and for the reported size: with an extent
// of 100, 50 bytes asked at 80 become 20, and a read at 100 returns 0.
ssize_t SpriteExtentIO::ReadAt(off_t64 position, void* buffer, size_t size)
{
    if (position < 0) return B_BAD_VALUE;
    if (uint64(position) >= fExtent) return 0;
    return fSource.ReadAt(position, buffer, size_t(std::min<uint64>(size, fExtent - uint64(position))));
}

status_t SpriteExtentIO::GetSize(off_t64* size) const
{
    off_t64 source = 0;
    if (const status_t status = fSource.GetSize(&source); status != B_OK) return status;
    *size = std::min(source, off_t64(std::min<uint64>(fExtent, uint64(INT64_MAX))));
    return B_OK;
}
