// SPDX-License-Identifier: MIT
// The first sprite of a stream as RGBA rows handed on as the add-on writes
// them, so that a host that shows a sprite reduced, or keeps it in a form
// of its own, never holds the bitmap stream or a second image.
#ifndef HOST_RGBA_ROWS_H
#define HOST_RGBA_ROWS_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <DataIO.h>

#include "addon.h"
#include "bitmap_rgba.h"
#include "bitmap_rows.h"
#include "diagnosis.h"

struct prepared_sprite;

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

    // ok once every row arrived; else what went wrong.
    outcome Finish(std::string* detail) { return Finished(detail); }

  protected:
    bool Begin(const bitmap_header& header) override;
    bool Row(uint32 y, const unsigned char* row) override;

  private:
    const rgba_rows fRows;
    const std::vector<uint8>* fAlpha;
    std::vector<unsigned char> fConverted;
};

// Translates `sprite`, handing its rows to `rows`; on failure says why.
result translate_rows(const AddOn& translator, prepared_sprite& sprite, const rgba_rows& rows);

// Identifies and translates `source` from its start (loaded in B_RGBA32
// or any space), handing its rows to `rows`; on failure says why, naming
// `name`. The sprite the host hands the add-on in its place (see
// HandedSprite) is made within `budget`. With `judged`, what identifying
// the same bytes said already, the header is not judged again: the caller
// judged the memory from the extent beforehand; else the `images` RGBA
// images of its size (the add-on's bitmap among them) that the host and
// its caller keep are judged here.
result translate_rows(const AddOn& translator, BPositionIO& source, const std::string& name, uint64 budget,
                      const rgba_rows& rows, const translator_info* judged = nullptr, uint32 images = 1);

#endif
