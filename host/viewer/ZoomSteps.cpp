// SPDX-License-Identifier: MIT
#include "ZoomSteps.h"

#include <algorithm>

namespace {

constexpr int last_single_step = 8;

// Beyond 8:1 each step is half as large again as the one before.
int step_after(int zoom)
{
    return zoom < last_single_step ? zoom + 1 : zoom + std::max(1, zoom / 2);
}

} // namespace

int zoom_in(int zoom, int most)
{
    if (zoom < last_single_step) return std::min(std::max(1, zoom + 1), most);
    // Onto the steps' own sequence (8, 12, 18, 27, 40, 60...), at least a
    // quarter larger, so that a fit left between two steps still steps.
    int z = last_single_step;
    while (z * 4 < zoom * 5) z = step_after(z);
    return std::min(z, most);
}

int zoom_out(int zoom)
{
    if (zoom <= last_single_step) return std::max(1, zoom - 1);
    // The largest step at least a quarter smaller, never below 8:1.
    int z = last_single_step;
    while (step_after(z) * 5 <= zoom * 4) z = step_after(z);
    return z;
}

QString zoom_ratio(int zoom)
{
    return QString("%1:1").arg(zoom);
}
