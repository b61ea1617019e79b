// SPDX-License-Identifier: MIT
// Streams that only read, each a view of bytes that lie elsewhere: writing
// is refused, and a Seek moves within the size the view reports.
#ifndef HOST_VIEW_STREAM_H
#define HOST_VIEW_STREAM_H

#include <DataIO.h>

class ViewIO : public BPositionIO {
  public:
    ViewIO() = default;
    ViewIO(const ViewIO&) = delete;
    ViewIO& operator=(const ViewIO&) = delete;

    ssize_t WriteAt(off_t64, const void*, size_t) override { return B_NOT_SUPPORTED; }
    // From the end as GetSize tells it, failing where that does.
    off_t64 Seek(off_t64 position, uint32 seek_mode) override;
    off_t64 Position() const override { return fPosition; }

  private:
    off_t64 fPosition = 0;
};

// A view of a known length: first a head the view makes itself (a header
// in place of the one the bytes have), then a body read where it lies.
class HeadedIO : public ViewIO {
  public:
    ssize_t ReadAt(off_t64 position, void* buffer, size_t size) final;
    status_t GetSize(off_t64* size) const final;

  protected:
    // Its bytes: the `head_size` at `head`, which the view holds, then the
    // body, `length` in all.
    void SetBytes(const unsigned char* head, size_t head_size, uint64 length);
    // Up to `size` bytes of the body from `offset` within it: the count, or
    // a negative error, which ends the read.
    virtual ssize_t ReadBody(uint64 offset, void* buffer, size_t size) = 0;

  private:
    const unsigned char* fHead = nullptr;
    size_t fHeadSize = 0;
    uint64 fLength = 0;
};

#endif
