// SPDX-License-Identifier: MIT
// The add-on's bitmap stream handed on as RGBA rows as it arrives, to
// wherever the host keeps them.
#ifndef HOST_RGBA_ROW_STREAM_H
#define HOST_RGBA_ROW_STREAM_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bitmap_rgba.h"
#include "bitmap_rows.h"
#include "diagnosis.h"

// Where the rows go: Start once the size is known, then Row for each row
// from the top, `width` pixels of R, G, B, A; false from either stops the
// translation, which then fails as out of memory. A caller that keeps the
// rows as they are gives Place, where row `y` is to be made, so that each
// row is converted straight into its memory; Row, when given, then follows
// with that same memory.
struct rgba_rows {
    std::function<bool(uint32 width, uint32 height)> start;
    std::function<bool(uint32 y, const unsigned char* rgba)> row;
    std::function<unsigned char*(uint32 y)> place;
};

// A stream the add-on writes its bitmap stream into, handed on as RGBA
// rows as it arrives.
class RgbaRowStream : public BitmapRowStream {
  public:
    // `alpha`, when not empty, gives each pixel's alpha, row by row, where
    // the stream's space has transparency.
    RgbaRowStream(rgba_rows rows, const std::vector<uint8>* alpha) : fRows(std::move(rows)), fAlpha(alpha) {}

    // ok once every row arrived; else what went wrong, unnamed.
    result Finish() { return Finished(); }

  protected:
    bool Begin(const bitmap_header& header) override;
    bool Row(uint32 y, const unsigned char* row) override;

  private:
    const rgba_rows fRows;
    const std::vector<uint8>* fAlpha;
    std::vector<unsigned char> fConverted;
};

#endif
