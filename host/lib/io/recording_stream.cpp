// SPDX-License-Identifier: MIT
#include "recording_stream.h"

#include <cerrno>
#include <cstring>

// Passes reads and writes to the wrapped stream and sorts each result on the way back, which the
// caller still gets unchanged. Errors keep their first reason, one for reads and one for writes. A
// short read with errno clear counts as the end of the data, not as a failure. The callers zero
// errno just before the wrapped call, since a stale value would be taken for that call's reason.
ssize_t RecordingStream::Record(ssize_t result, off_t64 position, size_t size, bool reading)
{
    // The stream beneath leaves the system's reason in errno; a stream over
    // memory leaves none, so a count that falls short there is its end.
    const int error = errno;
    int& kept = reading ? fReadError : fWriteError;
    if (result < 0) {
        if (kept == 0) kept = error != 0 ? error : EIO;
        return result;
    }
    if (size_t(result) >= size) return result;
    if (error != 0) {
        if (kept == 0) kept = error;
    } else if (reading) {
        const off_t64 wanted = position + off_t64(size);
        // Only the read that wanted to go farthest is kept: 100 bytes asked at 50 with 20 read
        // store 150 as wanted and 70 as the end.
        if (wanted > fShortWanted) {
            fShortWanted = wanted;
            fShortEnd = position + off_t64(result);
        }
    } else if (kept == 0) {
        kept = ENOSPC;
    }
    return result;
}

ssize_t RecordingStream::Read(void* buffer, size_t size)
{
    // Taken first, since the read moves the position and this call may itself touch errno.
    const off_t64 position = fStream.Position();
    errno = 0;
    return Record(fStream.Read(buffer, size), position < 0 ? 0 : position, size, true);
}

ssize_t RecordingStream::Write(const void* buffer, size_t size)
{
    const off_t64 position = fStream.Position();
    errno = 0;
    return Record(fStream.Write(buffer, size), position < 0 ? 0 : position, size, false);
}

ssize_t RecordingStream::ReadAt(off_t64 position, void* buffer, size_t size)
{
    errno = 0;
    return Record(fStream.ReadAt(position, buffer, size), position, size, true);
}

ssize_t RecordingStream::WriteAt(off_t64 position, const void* buffer, size_t size)
{
    errno = 0;
    return Record(fStream.WriteAt(position, buffer, size), position, size, false);
}

std::string RecordingStream::ErrorText() const
{
    const int error = fReadError != 0 ? fReadError : fWriteError;
    return std::strerror(error != 0 ? error : EIO);
}
