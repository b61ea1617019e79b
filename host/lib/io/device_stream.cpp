// SPDX-License-Identifier: MIT
#include "device_stream.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include <Errors.h>

#include "stream_seek.h"

ssize_t DeviceStream::ReadAt(off_t64 position, void* buffer, size_t size)
{
    if (position < 0) return B_BAD_VALUE;
    // Beyond answering a read at the end, this keeps fExtent - position from wrapping below.
    if (uint64(position) >= fExtent) return 0;
    // Counts are ssize_t: one read moves no more than that.
    const size_t wanted = size_t(std::min<uint64>({size, fExtent - uint64(position), uint64(SSIZE_MAX)}));
    auto* into = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    // Held over the whole loop, because fRead may move the device's one position and another
    // thread must not come between its seek and its read.
    const std::lock_guard<std::mutex> hold(fLock);
    // The device may give less than asked: of 100 bytes wanted, a read of 60 is followed by one
    // for the other 40.
    while (got < wanted) {
        const long n = fRead(fStart + uint64(position) + got, into + got, wanted - got);
        // A failure discards the count so far, so the caller never takes a broken read for a short
        // one.
        if (n < 0) {
            errno = int(-n);
            return B_IO_ERROR;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    // Whatever the device left in errno, a short count is its end.
    errno = 0;
    return ssize_t(got);
}

ssize_t DeviceStream::WriteAt(off_t64, const void*, size_t)
{
    return B_PERMISSION_DENIED;
}

// Moves only the stream's own position, which ReadAt neither uses nor changes; a refused target
// leaves it where it was.
off_t64 DeviceStream::Seek(off_t64 position, uint32 seek_mode)
{
    const std::lock_guard<std::mutex> hold(fLock);
    const off_t64 target = seek_position(position, seek_mode, fPosition, off_t64(fExtent));
    if (target < 0) return B_BAD_VALUE;
    fPosition = target;
    return fPosition;
}

off_t64 DeviceStream::Position() const
{
    const std::lock_guard<std::mutex> hold(fLock);
    return fPosition;
}

// The reader keeps the bare pointer and never closes it, so the file must stay open as long as the
// reader is used.
device_reader file_reader(FILE* file)
{
    return [file](uint64 at, void* into, size_t size) -> long {
        if (at > uint64(INT64_MAX) || fseeko(file, off_t(at), SEEK_SET) != 0)
            return -long(errno != 0 ? errno : EIO);
        const size_t n = std::fread(into, 1, std::min<size_t>(size, LONG_MAX), file);
        if (n == 0 && std::ferror(file)) return -long(errno != 0 ? errno : EIO);
        return long(n);
    };
}
