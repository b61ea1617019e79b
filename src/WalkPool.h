// SPDX-License-Identifier: MIT
// Reading and walking a large sprite at once: this thread reads it a band
// of rows at a time while helper threads, kept while the add-on is loaded,
// walk chunks of rows as soon as they are in place.
#ifndef MIRVANE_WALK_POOL_H
#define MIRVANE_WALK_POOL_H

#include <SupportDefs.h>

// One translation's rows, as the pool sees them.
struct banded_walk {
    void* data; // handed to read and walk
    // Reads rows [first, first + rows) into place; false when it could not.
    bool (*read)(void* data, uint64 first, uint64 rows);
    // Walks rows [first, first + rows), already read; may run on any thread.
    void (*walk)(void* data, uint64 first, uint32 rows);
    uint32 height;       // rows
    uint32 row_pixels;   // output pixels a row, for the size of a chunk
    uint64 row_in_bytes; // bytes read a row, for the size of a band
};

// Reads every row and walks them all: a small sprite in one band and one
// chunk on this thread; a large one in bands, its chunks walked here and on
// helpers. A chunk's walk is the same whatever thread runs it, so the
// output is that of a walk on one thread. False when a read failed.
bool read_and_walk_bands(const banded_walk& job);

#endif
