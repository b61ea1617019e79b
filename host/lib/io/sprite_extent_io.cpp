// SPDX-License-Identifier: MIT
#include "sprite_extent_io.h"

#include <algorithm>

#include "stream_seek.h"

ssize_t SpriteExtentIO::ReadAt(off_t64 position, void* buffer, size_t size)
{
    if (position < 0) return B_BAD_VALUE;
    if (uint64(position) >= fExtent) return 0;
    return fSource.ReadAt(position, buffer, size_t(std::min<uint64>(size, fExtent - uint64(position))));
}

off_t64 SpriteExtentIO::Seek(off_t64 position, uint32 seek_mode)
{
    off_t64 end = 0;
    if (seek_mode == SEEK_END && GetSize(&end) != B_OK) return B_ERROR;
    const off_t64 target = seek_position(position, seek_mode, fPosition, end);
    if (target < 0) return B_BAD_VALUE;
    fPosition = target;
    return fPosition;
}

status_t SpriteExtentIO::GetSize(off_t64* size) const
{
    off_t64 source = 0;
    if (const status_t status = fSource.GetSize(&source); status != B_OK) return status;
    *size = std::min(source, off_t64(std::min<uint64>(fExtent, uint64(INT64_MAX))));
    return B_OK;
}
