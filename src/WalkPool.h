// SPDX-License-Identifier: MIT
// Reading and walking a large sprite at once: this thread reads it a band
// of rows at a time while helper threads, kept while the add-on is loaded,
// walk chunks of rows as soon as they are in place. A large sprite's words
// are held a few bands at a time, each band's place read into again once
// its rows are walked, so that the add-on never holds a second copy of
// the whole sprite beside the host's.
#ifndef MIRVANE_WALK_POOL_H
#define MIRVANE_WALK_POOL_H

#include <SupportDefs.h>

// One translation's rows, as the pool sees them.
struct banded_walk {
    void* data; // handed to read and walk
    // Reads rows [first, first + rows) into place, row `first` at row
    // first % rows_held(job) of the buffers; false when it could not.
    bool (*read)(void* data, uint64 first, uint64 rows);
    // Walks rows [first, first + rows), already read and in place as read
    // puts them (never across the buffers' end); may run on any thread.
    void (*walk)(void* data, uint64 first, uint32 rows);
    uint32 height;       // rows
    uint32 row_pixels;   // output pixels a row, for the size of a chunk
    uint64 row_in_bytes; // bytes read a row, for the size of a band
};

// How many rows the buffers that read fills must hold: all of a small
// sprite's, a few bands of a large one's.
uint64 rows_held(const banded_walk& job);

// Reads every row and walks them all: a small sprite in one band and one
// chunk on this thread; a large one in bands, its chunks walked here and on
// helpers. A chunk's walk is the same whatever thread runs it, so the
// output is that of a walk on one thread. False when a read failed.
bool read_and_walk_bands(const banded_walk& job);

#endif
