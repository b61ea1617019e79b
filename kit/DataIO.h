// SPDX-License-Identifier: MIT
// Byte streams: the sequential BDataIO, the positioned BPositionIO and two
// streams over memory.
#ifndef KIT_DATA_IO_H
#define KIT_DATA_IO_H

#include "SupportDefs.h"

#include <cstdio> // SEEK_SET, SEEK_CUR, SEEK_END

class BDataIO {
  public:
    BDataIO() = default;
    BDataIO(const BDataIO&) = delete;
    BDataIO& operator=(const BDataIO&) = delete;
    virtual ~BDataIO();

    // Both return the number of bytes moved, or a negative status on error.
    virtual ssize_t Read(void* buffer, size_t size) = 0;
    virtual ssize_t Write(const void* buffer, size_t size) = 0;
};

class BPositionIO : public BDataIO {
  public:
    // Read and Write go through ReadAt and WriteAt at the current position
    // and move it by what was transferred.
    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;

    // Positions are 64-bit offsets from the start of the stream; reading or
    // writing at a position leaves the current position where it was.
    virtual ssize_t ReadAt(off_t64 position, void* buffer, size_t size) = 0;
    virtual ssize_t WriteAt(off_t64 position, const void* buffer, size_t size) = 0;

    // `seek_mode` is SEEK_SET, SEEK_CUR or SEEK_END; returns the new
    // position or a negative status.
    virtual off_t64 Seek(off_t64 position, uint32 seek_mode) = 0;
    virtual off_t64 Position() const = 0;
    virtual status_t SetSize(off_t64 size);
    virtual status_t GetSize(off_t64* size) const;
};

// A stream over memory the caller owns; it never grows. A read-only one
// refuses every write.
class BMemoryIO : public BPositionIO {
  public:
    BMemoryIO(void* data, size_t length);
    BMemoryIO(const void* data, size_t length);

    ssize_t ReadAt(off_t64 position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t64 position, const void* buffer, size_t size) override;
    off_t64 Seek(off_t64 position, uint32 seek_mode) override;
    off_t64 Position() const override { return fPosition; }
    status_t SetSize(off_t64 size) override;

  private:
    char* fData;
    size_t fLength;   // bytes that hold data
    size_t fCapacity; // bytes the caller gave
    off_t64 fPosition = 0;
    bool fReadOnly;
};

// A stream that owns a growing heap buffer.
class BMallocIO : public BPositionIO {
  public:
    BMallocIO();
    ~BMallocIO() override;

    ssize_t ReadAt(off_t64 position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t64 position, const void* buffer, size_t size) override;
    off_t64 Seek(off_t64 position, uint32 seek_mode) override;
    off_t64 Position() const override { return fPosition; }
    status_t SetSize(off_t64 size) override;

    const void* Buffer() const { return fData; }
    size_t BufferLength() const { return fLength; }

  private:
    status_t Reserve(size_t capacity);

    char* fData = nullptr;
    size_t fLength = 0;
    size_t fCapacity = 0;
    off_t64 fPosition = 0;
};

#endif
