// SPDX-License-Identifier: MIT
// PNG images read as pictures to make sprites of, a row at a time: 8-bit
// RGBA, the pixels' shape from pHYs, and an indexed image's palette.
#ifndef HOST_PNG_PICTURE_H
#define HOST_PNG_PICTURE_H

#include <cstddef>
#include <string>

#include "diagnosis.h"
#include "sprite_maker.h"

// Whether the bytes start with PNG's signature.
bool is_png(const unsigned char* data, size_t size);

// The size a PNG's header states, before any pixel is decoded.
result png_size(const unsigned char* data, size_t size, const std::string& name, uint32* width,
                uint32* height);

// The image's rows as they are decoded, transparency applied, as 8-bit
// RGBA, over `data`, which must outlive them: its header, pHYs and
// palette are read now, no pixel yet. A row at a time where the image
// has its rows in order; an interlaced one, whose rows come in passes,
// is decoded whole at the first rewind, and `held` says so.
result read_png_rows(const unsigned char* data, size_t size, const std::string& name, picture_rows* out);

#endif
