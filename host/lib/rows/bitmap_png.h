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
#include "bitmap_rows.h"
#include "pixel_shape.h"

// Receives the encoded PNG bytes; false stops the encoding.
typedef std::function<bool(const void* data, size_t size)> png_sink;

// A stream the translator writes its bitmap stream into, encoded as PNG as
// it arrives, row by row, so the image is never copied whole: B_CMAP8 as an
// indexed image with the system palette, B_RGB15/16/32 as 8-bit RGB,
// B_RGBA15/32 as RGBA with the transparent magic value fully transparent.
// Only sequential writes; a write fails once the stream is found unfit.
class PngStream : public BitmapRowStream {
  public:
    // Pixels that are not square are recorded in a pHYs chunk.
    explicit PngStream(png_sink sink, const pixel_shape& shape = {});
    ~PngStream() override;

    // Each pixel's alpha as it is, row by row, where the stream's space has
    // transparency: the image is then RGBA whatever that space. `alpha`
    // must outlive the stream.
    void SetAlpha(const std::vector<uint8>* alpha) { fAlpha = alpha; }

    // ok when a whole image arrived and was encoded; else why not, unnamed.
    result Finish() { return Finished(); }

  protected:
    bool Begin(const bitmap_header&) override { return true; }
    bool Row(uint32 y, const unsigned char* row) override;

  private:
    struct encoder;
    bool Start();
    bool Failed(int spng_code);

    const png_sink fSink;
    const pixel_shape fShape;
    std::unique_ptr<encoder> fEncoder;
    std::vector<unsigned char> fConverted;
    const std::vector<uint8>* fAlpha = nullptr;
    bool fAlphaUsed = false;
};

// Encodes a bitmap stream held in memory as PNG, as PngStream does: B_CMAP8 as an indexed image with the
// system palette, B_RGB15/16/32 as 8-bit RGB, B_RGBA15/32 as RGBA with the
// transparent magic value fully transparent.
result write_png(const unsigned char* data, size_t size, const png_sink& sink);

// Encodes an RGBA image as an 8-bit RGBA PNG: ok, no_memory, or
// unsupported saying why (a sink that said no among them); unnamed.
result write_rgba_png(const rgba_bitmap& image, const png_sink& sink, const pixel_shape& shape = {});

#endif
