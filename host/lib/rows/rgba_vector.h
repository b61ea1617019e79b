// SPDX-License-Identifier: MIT
// The widest rows' conversion to RGBA, many pixels at a time with the
// vector instructions the processor running it has (chosen at run time);
// the scalar conversion in bitmap_rgba.cpp is the reference and does what
// is left over.
#ifndef MIRVANE_RGBA_VECTOR_H
#define MIRVANE_RGBA_VECTOR_H

#include <cstddef>

// Converts pixels of a B_RGB32 row (or, `keyed`, a B_RGBA32 one, its
// transparent value made clear) at `in` into RGBA at `out`; returns how
// many of the `width` it did, from the first: a multiple of its step, and
// 0 where the build or the processor has no vector unit it uses.
size_t rgb32_vector_to_rgba(const unsigned char* in, size_t width, bool keyed, unsigned char* out);

#endif
