// SPDX-License-Identifier: MIT
// The pixel walk's vector path: whole middle words of a row converted 16
// bytes of image at a time, with the instructions the processor running it
// has (chosen at run time). The scalar walk in Mirvane.cpp is the reference
// and does the rest: first and last words, and what is left over.
#ifndef MIRVANE_VECTOR_WALK_H
#define MIRVANE_VECTOR_WALK_H

#include "Mirvane.h"

// The cases the vector path converts: 1-, 2- and 4-bit pixels through the
// encoded palette into any space, 8-bit ones into 8-bit pixels, and 16- and
// 32-bit pixels into the 15-, 16- and 32-bit spaces (the colour map's
// lookup of 15-bit colours stays scalar).
constexpr bool vector_walks(encoding e, uint32 bpp)
{
#if defined(__wasm__)
    // WebAssembly SIMD has no byte shuffle as fast as the processors' own:
    // there the scalar walk unpacks 1-, 2- and 4-bit pixels more than
    // twice as fast.
    if (bpp <= 4) return false;
#endif
    const bool eight_bit_output = e == encoding::cmap8 || e == encoding::other;
    return bpp <= 4 || (bpp == 8 && eight_bit_output) || ((bpp == 16 || bpp == 32) && !eight_bit_output);
}

// Converts whole words of a row, the image's (and mask's, when `mask` is
// not nullptr) in host order, into output pixels at `out`; returns how many
// of the `words` it did, from the first: a multiple of its step, and 0 when
// the vector path is off or the processor has no vector unit it uses.
uint32 vector_walk_words(const translation_state& t, uint32 bpp, const uint32* image, const uint32* mask,
                         unsigned char* out, uint32 words);

// On by default; off, the scalar walk does everything (the tests compare the two).
void enable_vector_walk(bool on);
bool vector_walk_enabled();

#endif
