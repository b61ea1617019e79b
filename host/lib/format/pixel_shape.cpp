// SPDX-License-Identifier: MIT
#include "pixel_shape.h"

#include <cmath>

#include "ModeWord.h"

namespace {

constexpr double metres_per_inch = 0.0254;

} // namespace

pixel_shape pixel_shape_of(uint32 mode)
{
    pixel_shape shape;
    if (is_old_mode(mode) || is_riscos5_word(mode)) {
        const mode_eigen eigen = is_old_mode(mode) ? eigen_of_old_mode(mode) : riscos5_eigen(mode);
        shape.x_dpi = dpi_of_eigen(eigen.x);
        shape.y_dpi = dpi_of_eigen(eigen.y);
    } else {
        shape.x_dpi = double(mode_x_dpi(mode));
        shape.y_dpi = double(mode_y_dpi(mode));
    }
    // Unknown resolutions keep the factors at 1 x 1 and never reach the division below.
    if (shape.x_dpi <= 0 || shape.y_dpi <= 0) return shape;
    // More dots across than down: pixels taller than wide.
    const bool tall = shape.x_dpi > shape.y_dpi;
    const double finer = tall ? shape.x_dpi : shape.y_dpi;
    // References into `shape`: the assignments below change the result itself.
    double& coarser = tall ? shape.y_dpi : shape.x_dpi;
    uint32& factor = tall ? shape.y_factor : shape.x_factor;
    const double ratio = finer / coarser;
    // From 8.5 up, rounding would give 9. 180:22 is about 8.18 and rounds to 8 with its
    // resolutions kept; 1000:10 is held to 8, its coarser side raised from 10 to 125.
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
    // Rounding each side alone can break the ratio: 90 x 45 dpi gives 3543 and 1772, so the 3543
    // becomes 1772 * 2 = 3544.
    if (ratio == std::floor(ratio)) *x_per_metre = *y_per_metre * uint32(ratio);
    if (1 / ratio == std::floor(1 / ratio)) *y_per_metre = *x_per_metre * uint32(1 / ratio);
    return true;
}
