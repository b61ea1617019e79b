// SPDX-License-Identifier: MIT
#include "palette_mapping.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "ShownPalettes.h"
#include "SpriteFile.h"
#include "picture_rows.h"

namespace {

constexpr uint32 channels = picture_channels;

// Nearest colours are remembered up to this many: a photograph has
// millions, and the search is cheap beside the memory.
constexpr size_t most_remembered = size_t(1) << 16;

} // namespace

std::vector<rgb_triple> standard_palette(uint32 depth)
{
    // A sprite made without a palette shows in RISC OS's own colours, on
    // RISC OS and in every host here: its pixels are matched to those.
    std::vector<rgb_triple> pal(PALETTE_SIZE);
    // The buffer starts at full size for the call to fill, then is cut to the number of colours
    // the call returns for this depth.
    pal.resize(shown_default_palette(depth, pal.data()));
    return pal;
}

uint32 colour_search::Nearest(int r, int g, int b) const
{
    uint32 best = 0;
    // Below zero means no entry has been compared yet, so entry 0 is taken first. An empty palette
    // gives 0, which is then no valid index.
    long best_distance = -1;
    for (uint32 i = 0; i < palette.size(); ++i) {
        const long dr = r - palette[i].red, dg = g - palette[i].green, db = b - palette[i].blue;
        const long d = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || d < best_distance) best = i, best_distance = d;
    }
    return best;
}

uint32 colour_search::Of(uint32 colour)
{
    const auto found = known.find(colour);
    if (found != known.end()) return found->second;
    // The top byte is not masked off blue, so `colour` must have it clear, as packed_colour leaves
    // it.
    const uint32 i = Nearest(int(colour & 255), int((colour >> 8) & 255), int(colour >> 16));
    // Emptying the whole map loses no answers, only the time to search for them again.
    if (known.size() >= most_remembered) known.clear();
    known.emplace(colour, i);
    return i;
}

// The palette is held by reference and must outlive the mapping unchanged, since remembered
// indices refer to it. The two extra cells let the first and last pixels spread errors sideways
// without a bounds test: pixel x has its own error at x + 1.
PaletteMapping::PaletteMapping(const std::vector<rgb_triple>& palette, bool dither, uint32 width)
    : fSearch{palette, {}}, fDither(dither), fHere(dither ? width + 2 : 0), fBelow(dither ? width + 2 : 0)
{
}

// When dithering, rows must come in order from the top, none wider than the constructor's `width`,
// because each call uses the errors left by the one before.
void PaletteMapping::Row(const uint8* row, const uint8* shown, uint32 width, uint32* values)
{
    if (!fDither) {
        for (uint32 x = 0; x < width; ++x)
            if (shown[x]) values[x] = fSearch.Of(packed_colour(row + size_t(x) * channels));
        return;
    }
    const std::vector<rgb_triple>& pal = fSearch.palette;
    // After the last swap this still holds the errors of a row already mapped.
    std::fill(fBelow.begin(), fBelow.end(), std::array<float, 3>{});
    for (uint32 x = 0; x < width; ++x) {
        // An error carried to a pixel that is not shown is dropped, not passed on.
        if (!shown[x]) continue;
        const uint8* p = row + size_t(x) * channels;
        int want[3];
        for (int c = 0; c < 3; ++c)
            want[c] = std::clamp(int(std::lround(p[c] + fHere[x + 1][size_t(c)])), 0, 255);
        const uint32 v = fSearch.Nearest(want[0], want[1], want[2]);
        values[x] = v;
        const int got[3] = {pal[v].red, pal[v].green, pal[v].blue};
        for (size_t c = 0; c < 3; ++c) {
            // The error is taken from the clamped colour. Wanting 100 and getting 84 leaves 16: 7
            // go right, and 3, 5 and 1 go below left, below and below right.
            const float e = float(want[c] - got[c]);
            fHere[x + 2][c] += e * 7 / 16;
            fBelow[x][c] += e * 3 / 16;
            fBelow[x + 1][c] += e * 5 / 16;
            fBelow[x + 2][c] += e * 1 / 16;
        }
    }
    std::swap(fHere, fBelow);
}
