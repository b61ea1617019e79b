// SPDX-License-Identifier: MIT
#include "view_stream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "stream_seek.h"

// Keeps the position of a view, and serves reads of a head in memory followed by a body that
// ReadBody supplies. A Seek that fails leaves the position where it was.
off_t64 ViewIO::Seek(off_t64 position, uint32 seek_mode)
{
    off_t64 end = 0;
    if (seek_mode == SEEK_END && GetSize(&end) != B_OK) return B_ERROR;
    const off_t64 target = seek_position(position, seek_mode, fPosition, end);
    if (target < 0) return B_BAD_VALUE;
    fPosition = target;
    return fPosition;
}

void HeadedIO::SetBytes(const unsigned char* head, size_t head_size, uint64 length)
{
    // Only the pointer is kept, so the head must stay in place while it is read.
    fHead = head;
    fHeadSize = head_size;
    fLength = length;
}

ssize_t HeadedIO::ReadAt(off_t64 position, void* buffer, size_t size)
{
    if (buffer == nullptr || position < 0) return B_BAD_VALUE;
    if (uint64(position) >= fLength) return 0;
    // Held to SSIZE_MAX so that the count fits the return type.
    size = size_t(std::min<uint64>({uint64(size), fLength - uint64(position), uint64(SSIZE_MAX)}));
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    if (uint64(position) < fHeadSize) {
        done = std::min(size, size_t(fHeadSize - uint64(position)));
        std::memcpy(out, fHead + position, done);
    }
    if (done < size) {
        // Body offsets start at 0 after the head: with a head of 60, 100 bytes asked at 40 take 20
        // from it and 80 from body offset 0.
        const ssize_t n = ReadBody(uint64(position) + done - fHeadSize, out + done, size - done);
        if (n < 0) return n;
        done += size_t(n);
    }
    return ssize_t(done);
}

status_t HeadedIO::GetSize(off_t64* size) const
{
    *size = off_t64(fLength);
    return B_OK;
}
