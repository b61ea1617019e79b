// SPDX-License-Identifier: MIT
#include "shown_size.h"

#include <algorithm>

uint64 shown_width(uint32 width, const pixel_shape& shape)
{
    return uint64(width) * shape.x_factor;
}

uint64 shown_height(uint32 height, const pixel_shape& shape)
{
    return uint64(height) * shape.y_factor;
}

bool shown_size(uint32 width, uint32 height, const pixel_shape& shape, uint32 zoom, QSize* size)
{
    // Each product below 2^64: 32 bits times 32 bits, then checked before
    // the zoom multiplies it.
    const uint64 w = shown_width(width, shape), h = shown_height(height, shape);
    if (w > max_shown_side || h > max_shown_side) return false;
    // Each side is below 2^24 here, so times a 32-bit zoom it stays below 2^56.
    if (w * zoom > max_shown_side || h * zoom > max_shown_side) return false;
    *size = QSize(int(w * zoom), int(h * zoom));
    return true;
}

uint32 largest_zoom(uint32 width, uint32 height, const pixel_shape& shape, uint32 most)
{
    // A zero side counts as one, so that the divisions below are defined.
    const uint64 w = std::max<uint64>(1, shown_width(width, shape)),
                 h = std::max<uint64>(1, shown_height(height, shape));
    // Rounding down keeps both sides within the bound: a side of 6000000 allows zoom 2, one of
    // 20000000 gives 0.
    return uint32(std::min<uint64>({most, max_shown_side / w, max_shown_side / h}));
}

uint32 zoom_to_fit(uint32 width, uint32 height, const pixel_shape& shape, const QSize& area, uint32 most)
{
    const uint64 w = std::max<uint64>(1, shown_width(width, shape)),
                 h = std::max<uint64>(1, shown_height(height, shape));
    const uint64 across = uint64(std::max(0, area.width())) / w,
                 down = uint64(std::max(0, area.height())) / h;
    // The tighter direction decides: 100 x 50 in 640 x 480 goes 6 times across and 9 down, so 6.
    // The clamp needs `most` to be at least 1.
    const uint64 fit = std::clamp<uint64>(std::min(across, down), 1, most);
    // A picture too large even for zoom 1 still answers 1, which shown_size then refuses.
    return std::max<uint32>(1, std::min(uint32(fit), largest_zoom(width, height, shape, most)));
}
