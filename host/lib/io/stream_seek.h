// SPDX-License-Identifier: MIT
// Where a Seek lands in the host's own streams.
#ifndef HOST_STREAM_SEEK_H
#define HOST_STREAM_SEEK_H

#include <cstdint>
#include <cstdio>

#include <SupportDefs.h>

// The position a Seek of `position` by `seek_mode` (SEEK_SET, SEEK_CUR or
// SEEK_END) lands at from `current` in a stream of `end` bytes; -1 for
// another mode, or one before the start or beyond what a position holds.
// Positions past the end are allowed: they read nothing.
inline off_t64 seek_position(off_t64 position, uint32 seek_mode, off_t64 current, off_t64 end)
{
    off_t64 base = 0;
    if (seek_mode == SEEK_CUR)
        base = current;
    else if (seek_mode == SEEK_END)
        base = end;
    else if (seek_mode != SEEK_SET)
        return -1;
    if ((position > 0 && base > INT64_MAX - position) || base + position < 0) return -1;
    return base + position;
}

#endif
