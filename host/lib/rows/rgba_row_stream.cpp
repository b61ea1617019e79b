// SPDX-License-Identifier: MIT
#include "rgba_row_stream.h"

#include <new>

// Converts each stored row to RGBA as it arrives and passes it to the host's callbacks. Begin
// announces the size before the first row and allocates a row buffer only when the host gives no
// `place`; a callback's refusal becomes no_memory.
bool RgbaRowStream::Begin(const bitmap_header& header)
{
    try {
        if (!fRows.place) fConverted.resize(size_t(header.width) * 4);
    } catch (const std::bad_alloc&) {
        return Fail(outcome::no_memory, {});
    }
    return fRows.start(header.width, header.height) || Fail(outcome::no_memory, {});
}

bool RgbaRowStream::Row(uint32 y, const unsigned char* row)
{
    const bitmap_header& h = Header();
    unsigned char* rgba = fRows.place ? fRows.place(y) : fConverted.data();
    if (rgba == nullptr) return Fail(outcome::no_memory, {});
    row_to_rgba(h.space, row, h.width, rgba);
    // An alpha plane of the wrong size is ignored, leaving the alpha from the conversion.
    if (fAlpha != nullptr && fAlpha->size() == size_t(h.width) * h.height &&
        space_has_transparency(h.space)) {
        const uint8* a = fAlpha->data() + size_t(y) * h.width;
        for (uint32 x = 0; x < h.width; ++x) rgba[size_t(x) * 4 + 3] = a[x];
    }
    return !fRows.row || fRows.row(y, rgba) || Fail(outcome::no_memory, {});
}
