// SPDX-License-Identifier: MIT
// A picture's colours as the entries of a palette: the default palettes of
// the depths, and each colour mapped to its nearest entry, dithered or not.
#ifndef HOST_PALETTE_MAPPING_H
#define HOST_PALETTE_MAPPING_H

#include <array>
#include <unordered_map>
#include <vector>

#include "SpritePalettes.h"

// The default colours of a depth up to 8 bits, as sprites without a
// palette are shown.
std::vector<rgb_triple> standard_palette(uint32 depth);

struct colour_search {
    const std::vector<rgb_triple>& palette;
    std::unordered_map<uint32, uint32> known;

    // The nearest entry by squared distance, the first of equals.
    uint32 Nearest(int r, int g, int b) const;
    // The same of a packed colour, remembered.
    uint32 Of(uint32 colour);
};

// Rows mapped to a palette by nearest colour, each row's errors spread
// Floyd-Steinberg fashion over the shown neighbours when dithering.
class PaletteMapping {
  public:
    PaletteMapping(const std::vector<rgb_triple>& palette, bool dither, uint32 width);

    // The values of a row's shown pixels; the others are left.
    void Row(const uint8* row, const uint8* shown, uint32 width, uint32* values);

  private:
    colour_search fSearch;
    const bool fDither;
    std::vector<std::array<float, 3>> fHere, fBelow;
};

#endif
