// SPDX-License-Identifier: MIT
#include "DataIO.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// Builds sequential reads and writes on positioned ones and provides two streams over memory.
// BPositionIO::Read and Write fetch the position, call the subclass's ReadAt or WriteAt and seek
// forward by what was moved. BMemoryIO stays within a block of fixed size, while BMallocIO
// enlarges its own through Reserve; both use read_from for reading and move_position for seeking.
// Seeking past the end is allowed and changes no length: a read there returns 0.
BDataIO::~BDataIO() = default;

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
    const off_t64 at = Position();
    const ssize_t got = ReadAt(at, buffer, size);
    // Moves by what was really transferred: at 10, asking for 8 and getting 3 leads to 13. At the
    // end or on an error the position stays.
    if (got > 0) Seek(at + got, SEEK_SET);
    return got;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
    const off_t64 at = Position();
    const ssize_t put = WriteAt(at, buffer, size);
    if (put > 0) Seek(at + put, SEEK_SET);
    return put;
}

// The answer for streams that do not override it and so cannot be resized.
status_t BPositionIO::SetSize(off_t64)
{
    return B_ERROR;
}

status_t BPositionIO::GetSize(off_t64* size) const
{
    if (size == nullptr) return B_BAD_VALUE;
    auto* self = const_cast<BPositionIO*>(this);
    // Finds the size by seeking to the end and back, hence the cast away from const. The old
    // position is restored before the result is checked, so a failed seek returns through the same
    // path.
    const off_t64 at = self->Position();
    const off_t64 end = self->Seek(0, SEEK_END);
    self->Seek(at, SEEK_SET);
    if (end < 0) return static_cast<status_t>(end);
    *size = end;
    return B_OK;
}

namespace {

// New position for a seek, or -1 when it would be negative or overflow.
off_t64 seek_target(off_t64 position, uint32 mode, off_t64 current, off_t64 end)
{
    off_t64 base;
    switch (mode) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = current;
        break;
    case SEEK_END:
        base = end;
        break;
    default:
        return -1;
    }
    // Only a positive offset can overflow, since the base is never negative here. With an end of
    // 100, an offset of -100 gives 0 and -101 is refused.
    if (position > 0 && base > std::numeric_limits<off_t64>::max() - position) return -1;
    const off_t64 target = base + position;
    return target < 0 ? -1 : target;
}

// Moves `*position` as Seek asks, in a buffer of `length` bytes.
off_t64 move_position(off_t64* position, off_t64 to, uint32 seek_mode, size_t length)
{
    const off_t64 target = seek_target(to, seek_mode, *position, off_t64(length));
    // A refused seek leaves the old position in place.
    if (target < 0) return B_BAD_VALUE;
    *position = target;
    return target;
}

// Copies what a buffer of `length` bytes holds from `position` on.
ssize_t read_from(const char* data, size_t length, off_t64 position, void* buffer, size_t size)
{
    if (buffer == nullptr || position < 0) return B_BAD_VALUE;
    // Tested before the subtraction below, which would wrap for a position past the end. With 10
    // bytes held, reading 8 from position 7 yields 3.
    if (static_cast<uint64>(position) >= length) return 0;
    size_t n = length - static_cast<size_t>(position);
    if (n > size) n = size;
    // The count must fit the signed result, where negative values mean errors.
    if (n > static_cast<size_t>(std::numeric_limits<ssize_t>::max())) n = std::numeric_limits<ssize_t>::max();
    std::memcpy(buffer, data + position, n);
    return static_cast<ssize_t>(n);
}

} // namespace

BMemoryIO::BMemoryIO(void* data, size_t length)
    : fData(static_cast<char*>(data)), fLength(length), fCapacity(length), fReadOnly(false)
{
}

// The const is cast away only to share one pointer field; fReadOnly makes WriteAt and SetSize
// refuse before they change anything.
BMemoryIO::BMemoryIO(const void* data, size_t length)
    : fData(const_cast<char*>(static_cast<const char*>(data))), fLength(length), fCapacity(length),
      fReadOnly(true)
{
}

ssize_t BMemoryIO::ReadAt(off_t64 position, void* buffer, size_t size)
{
    return read_from(fData, fLength, position, buffer, size);
}

ssize_t BMemoryIO::WriteAt(off_t64 position, const void* buffer, size_t size)
{
    if (fReadOnly) return B_NOT_SUPPORTED;
    if (buffer == nullptr || position < 0) return B_BAD_VALUE;
    // A full block is reported as 0 bytes written, not as an error. With a capacity of 10, writing
    // 5 bytes at 8 stores 2.
    if (static_cast<uint64>(position) >= fCapacity) return 0;
    size_t n = fCapacity - static_cast<size_t>(position);
    if (n > size) n = size;
    std::memcpy(fData + position, buffer, n);
    if (static_cast<size_t>(position) + n > fLength) fLength = static_cast<size_t>(position) + n;
    return static_cast<ssize_t>(n);
}

off_t64 BMemoryIO::Seek(off_t64 position, uint32 seek_mode)
{
    return move_position(&fPosition, position, seek_mode, fLength);
}

status_t BMemoryIO::SetSize(off_t64 size)
{
    if (fReadOnly) return B_NOT_SUPPORTED;
    // The length can shrink and grow again within the caller's block; the bytes and the position
    // are left as they are.
    if (size < 0 || static_cast<uint64>(size) > fCapacity) return B_ERROR;
    fLength = static_cast<size_t>(size);
    return B_OK;
}

BMallocIO::BMallocIO() = default;

BMallocIO::~BMallocIO()
{
    std::free(fData);
}

status_t BMallocIO::Reserve(size_t capacity)
{
    if (capacity <= fCapacity) return B_OK;
    // Doubling keeps many small writes cheap; a write past twice what is
    // held (an image written whole) gets just what it needs, not up to
    // twice that.
    size_t grown =
        fCapacity > std::numeric_limits<size_t>::max() / 2 ? capacity : std::max<size_t>(4096, fCapacity * 2);
    // From an empty buffer, a need of 10 gives 4096; from 4096, a need of 5000 gives 8192 and one
    // of 20000 gives exactly 20000.
    if (grown < capacity) grown = capacity;
    // Kept apart from fData because a failed realloc leaves the old block valid and still owned
    // here.
    void* bigger = std::realloc(fData, grown);
    if (bigger == nullptr) return B_NO_MEMORY;
    fData = static_cast<char*>(bigger);
    fCapacity = grown;
    return B_OK;
}

ssize_t BMallocIO::ReadAt(off_t64 position, void* buffer, size_t size)
{
    return read_from(fData, fLength, position, buffer, size);
}

ssize_t BMallocIO::WriteAt(off_t64 position, const void* buffer, size_t size)
{
    if (buffer == nullptr || position < 0) return B_BAD_VALUE;
    // An empty write past the end does not lengthen the stream.
    if (size == 0) return 0;
    const uint64 end = static_cast<uint64>(position) + size;
    // The second test catches a sum that wrapped round 64 bits.
    if (end > std::numeric_limits<size_t>::max() / 2 || end < size) return B_NO_MEMORY;
    if (Reserve(static_cast<size_t>(end)) != B_OK) return B_NO_MEMORY;
    // Zeroes the gap left by a seek past the end: with 4 bytes held, a write at 10 clears bytes 4
    // to 9. It must follow Reserve, which makes room for them.
    if (static_cast<size_t>(position) > fLength)
        std::memset(fData + fLength, 0, static_cast<size_t>(position) - fLength);
    std::memcpy(fData + position, buffer, size);
    if (end > fLength) fLength = static_cast<size_t>(end);
    return static_cast<ssize_t>(size);
}

off_t64 BMallocIO::Seek(off_t64 position, uint32 seek_mode)
{
    return move_position(&fPosition, position, seek_mode, fLength);
}

status_t BMallocIO::SetSize(off_t64 size)
{
    if (size < 0 || static_cast<uint64>(size) > std::numeric_limits<size_t>::max() / 2) return B_BAD_VALUE;
    const size_t n = static_cast<size_t>(size);
    if (n > fLength) {
        if (Reserve(n) != B_OK) return B_NO_MEMORY;
        // Bytes beyond the length may be fresh from the heap or left from before a shrink, so
        // growth clears them.
        std::memset(fData + fLength, 0, n - fLength);
    }
    fLength = n;
    // Shrinking pulls the position back to the new end, so the next sequential write leaves no
    // gap.
    if (fPosition > size) fPosition = size;
    return B_OK;
}
