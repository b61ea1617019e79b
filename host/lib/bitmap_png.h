// SPDX-License-Identifier: MIT
// Bitmap streams as PNG images.
#ifndef HOST_BITMAP_PNG_H
#define HOST_BITMAP_PNG_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <DataIO.h>

#include <SupportDefs.h>

#include "bitmap_rgba.h"
#include "pixel_shape.h"

// Receives the encoded PNG bytes; false stops the encoding.
typedef std::function<bool(const void* data, size_t size)> png_sink;

// A stream the translator writes its bitmap stream into, encoded as PNG as
// it arrives, row by row, so the image is never copied whole: B_CMAP8 as an
// indexed image with the system palette, B_RGB15/16/32 as 8-bit RGB,
// B_RGBA15/32 as RGBA with the transparent magic value fully transparent.
// Only sequential writes; a write fails once the stream is found unfit.
class PngStream : public BPositionIO {
  public:
    // Pixels that are not square are recorded in a pHYs chunk.
    explicit PngStream(png_sink sink, const pixel_shape& shape = {});
    ~PngStream() override;

    ssize_t Write(const void* buffer, size_t size) override;
    ssize_t ReadAt(off_t64, void*, size_t) override { return B_NOT_SUPPORTED; }
    ssize_t WriteAt(off_t64, const void*, size_t) override { return B_NOT_SUPPORTED; }
    off_t64 Seek(off_t64 position, uint32 mode) override
    {
        return (mode == SEEK_SET && position == Position()) ? position : off_t64(B_NOT_SUPPORTED);
    }
    off_t64 Position() const override { return off_t64(fReceived); }

    // Each pixel's alpha as it is, row by row, where the stream's space has
    // transparency: the image is then RGBA whatever that space. `alpha`
    // must outlive the stream.
    void SetAlpha(const std::vector<uint8>* alpha) { fAlpha = alpha; }

    // True when a whole image arrived and was encoded; else why not.
    bool Finish(std::string* error);
    // Why the stream was refused so far, empty when it was not, and what
    // kind of failure that was (ok when there was none).
    const std::string& Error() const { return fError; }
    outcome Failure() const { return fFailure; }

  private:
    struct encoder;
    bool Begin();
    bool Start();
    bool Row(const unsigned char* row);
    bool Fail(outcome what, const std::string& why);
    bool Failed(int spng_code);

    const png_sink fSink;
    const pixel_shape fShape;
    unsigned char fHeaderBytes[32];
    size_t fHeaderGot = 0;
    size_t fReceived = 0;
    bitmap_header fHeader = {};
    std::unique_ptr<encoder> fEncoder;
    std::vector<unsigned char> fPartial;
    std::vector<unsigned char> fConverted;
    uint32 fRows = 0;
    const std::vector<uint8>* fAlpha = nullptr;
    bool fAlphaUsed = false;
    std::string fError;
    outcome fFailure = outcome::ok;
};

// Encodes a bitmap stream held in memory as PNG, as PngStream does: B_CMAP8 as an indexed image with the
// system palette, B_RGB15/16/32 as 8-bit RGB, B_RGBA15/32 as RGBA with the
// transparent magic value fully transparent.
bool write_png(const unsigned char* data, size_t size, const png_sink& sink, std::string* error);

// Encodes an RGBA image as an 8-bit RGBA PNG: ok, no_memory, or
// unsupported with `detail` saying why (a sink that said no among them).
outcome write_rgba_png(const rgba_bitmap& image, const png_sink& sink, std::string* detail,
                       const pixel_shape& shape = {});

#endif
