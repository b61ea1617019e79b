// SPDX-License-Identifier: MIT
// The host library's one row reader: a stream the add-on writes its bitmap
// stream into, split into rows as it arrives, so that no host holds the
// whole stream. What each row becomes (RGBA, PNG samples) is the
// destination's own.
#ifndef HOST_BITMAP_ROWS_H
#define HOST_BITMAP_ROWS_H

#include <string>
#include <vector>

#include <DataIO.h>

#include "bitmap_rgba.h"
#include "diagnosis.h"

// The header is checked as soon as it is in; whole rows are handed on
// straight from the writer's buffer, pieces of a row wait in a buffer that
// grows only with what arrives. Only sequential writes; a write fails once
// the stream is found unfit.
class BitmapRowStream : public BPositionIO {
  public:
    ssize_t Write(const void* buffer, size_t size) override;
    ssize_t ReadAt(off_t64, void*, size_t) override { return B_NOT_SUPPORTED; }
    ssize_t WriteAt(off_t64, const void*, size_t) override { return B_NOT_SUPPORTED; }
    off_t64 Seek(off_t64 position, uint32 mode) override
    {
        return (mode == SEEK_SET && position == Position()) ? position : off_t64(B_NOT_SUPPORTED);
    }
    off_t64 Position() const override { return off_t64(fReceived); }

    // Why the stream was refused so far (ok when it was not), and in words.
    outcome Failure() const { return fFailure; }
    const std::string& Error() const { return fError; }

  protected:
    // The checked header: false, with Fail, stops the stream.
    virtual bool Begin(const bitmap_header& header) = 0;
    // The stored bytes of row `y`, from the top: false, with Fail, stops.
    virtual bool Row(uint32 y, const unsigned char* row) = 0;

    // Keeps the first failure; false.
    bool Fail(outcome what, const std::string& why);
    // Once the writer is done: ok when a whole stream arrived and nothing
    // failed; else the failure, or unsupported saying what was short,
    // unnamed.
    result Finished();
    const bitmap_header& Header() const { return fHeader; }

  private:
    unsigned char fHeaderBytes[32];
    size_t fHeaderGot = 0;
    size_t fReceived = 0;
    bitmap_header fHeader = {};
    std::vector<unsigned char> fPartial;
    uint32 fRows = 0;
    outcome fFailure = outcome::ok;
    std::string fError;
};

#endif
