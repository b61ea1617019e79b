// SPDX-License-Identifier: MIT
#include "pixel_shape.h"

#include <cmath>

namespace {

constexpr uint32 mode_type_shift = 27;
constexpr double units_per_inch = 180;
constexpr double metres_per_inch = 0.0254;

// Units a pixel takes across and down in the old modes: 640-column modes
// of 256 or 250 rows (and the 1056-column ones) have pixels twice as tall
// as wide, the 160-column ones twice as wide; 320-column modes and the
// 512- and 480-row ones have square pixels.
struct mode_units {
    uint32 x, y;
};

mode_units units_of_old_mode(uint32 mode)
{
    switch (mode) {
    case 0:
    case 3:
    case 8:
    case 11:
    case 12:
    case 14:
    case 15:
    case 16:
    case 17:
    case 24:
        return {2, 4};
    case 2:
    case 5:
    case 10:
        return {8, 4};
    case 1:
    case 4:
    case 6:
    case 7:
    case 9:
    case 13:
        return {4, 4};
    default:
        return {2, 2};
    }
}

} // namespace

pixel_shape pixel_shape_of(uint32 mode)
{
    pixel_shape shape;
    if ((mode >> mode_type_shift) == 0) {
        const mode_units u = units_of_old_mode(mode);
        shape.x_dpi = units_per_inch / u.x;
        shape.y_dpi = units_per_inch / u.y;
    } else {
        // Bits 1-13 across, 14-26 down.
        shape.x_dpi = double((mode >> 1) & 0x1FFF);
        shape.y_dpi = double((mode >> 14) & 0x1FFF);
    }
    if (shape.x_dpi <= 0 || shape.y_dpi <= 0) return shape;
    // More dots across than down: pixels taller than wide.
    const bool tall = shape.x_dpi > shape.y_dpi;
    const double finer = tall ? shape.x_dpi : shape.y_dpi;
    double& coarser = tall ? shape.y_dpi : shape.x_dpi;
    uint32& factor = tall ? shape.y_factor : shape.x_factor;
    const double ratio = finer / coarser;
    if (ratio >= max_shape_factor + 0.5) {
        coarser = finer / max_shape_factor;
        factor = max_shape_factor;
    } else {
        factor = uint32(std::lround(ratio));
    }
    return shape;
}

bool physical_size_of(const pixel_shape& shape, uint32* x_per_metre, uint32* y_per_metre)
{
    if (shape.x_dpi <= 0 || shape.y_dpi <= 0 || shape.x_dpi == shape.y_dpi) return false;
    const double x = shape.x_dpi / metres_per_inch, y = shape.y_dpi / metres_per_inch;
    *x_per_metre = uint32(std::lround(x));
    *y_per_metre = uint32(std::lround(y));
    // A whole ratio stays whole, as the shape is shown.
    const double ratio = shape.x_dpi / shape.y_dpi;
    if (ratio == std::floor(ratio)) *x_per_metre = *y_per_metre * uint32(ratio);
    if (1 / ratio == std::floor(1 / ratio)) *y_per_metre = *x_per_metre * uint32(1 / ratio);
    return true;
}
