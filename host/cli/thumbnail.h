// SPDX-License-Identifier: MIT
// Thumbnails of sprites: pixel art kept crisp when it is enlarged, and
// averaged when it is reduced, each pixel at its true shape.
#ifndef HOST_THUMBNAIL_H
#define HOST_THUMBNAIL_H

#include <string>
#include <vector>

#include <DataIO.h>

#include "addon.h"
#include "bitmap_rgba.h"
#include "diagnosis.h"
#include "pixel_shape.h"
#include "rgba_rows.h"

struct options;

// The size an image of `width` x `height` takes to fit `size` x `size`:
// enlarged by the largest whole factor when it fits already, else reduced
// keeping its proportions, every side at least 1.
void thumbnail_size(uint64 width, uint64 height, uint32 size, uint32* out_width, uint32* out_height);

// What a ThumbnailStream holds for an image of `width` x `height` pixels
// of `shape`: the thumbnail, and a row or two of sums and pixels.
uint64 thumbnail_bytes(uint32 width, uint32 height, const pixel_shape& shape, uint32 size);

// A stream the translator writes its bitmap stream into, scaled as the
// rows arrive to fit `size` x `size`, each pixel taken as x_factor x
// y_factor screen pixels: nearest neighbour when enlarged, a box filter
// weighted by alpha when reduced, alpha kept. Neither the image nor its
// stretched form is ever held whole. Only sequential writes; a write fails
// once the stream is found unfit.
class ThumbnailStream : public RgbaRowStream {
  public:
    // With `alpha_bytes` (one byte a pixel, row by row), a colour space with
    // transparency takes each pixel's alpha from it.
    ThumbnailStream(uint32 size, const pixel_shape& shape, const std::vector<uint8>* alpha_bytes = nullptr);

    // The thumbnail, once a whole image arrived: ok; else unsupported with
    // `detail` saying why, or no_memory.
    result Finish(rgba_bitmap* out);

  private:
    bool Start(uint32 width, uint32 height);
    bool Take(uint32 y, const uint8* rgba);
    void Enlarge(const uint8* rgba, uint32 y);
    void Reduce(const uint8* rgba, uint32 y);

    const uint32 fSize;
    const pixel_shape fShape;
    uint64 fWidth = 0, fHeight = 0; // the image stretched to its shape
    bool fEnlarging = false;
    std::vector<uint64> fColumns; // where each thumbnail column starts, and its end
    std::vector<uint64> fAcross;  // one row's sums for each thumbnail column
    std::vector<uint64> fSums;    // the thumbnail row being gathered
    uint32 fOutRow = 0;           // the thumbnail row being gathered
    rgba_bitmap fOut;
};

// The first sprite of `source`, from its start, as a thumbnail to fit
// `size` x `size`, through `translator` (loaded in full colour). A sprite
// whose decoding and scaling would take more than `budget` bytes is
// refused from its header; on failure the result says why, naming `name`.
result thumbnail_of(const AddOn& translator, BPositionIO& source, const std::string& name, uint32 size,
                    uint64 budget, rgba_bitmap* out);

// riscos-sprite thumbnail IN OUT.png; returns the exit code.
int run_thumbnail(const options& opt);

#endif
