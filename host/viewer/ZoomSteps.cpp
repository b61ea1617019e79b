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
    // From the steps' own sequence, so that in and out retrace each other.
    int z = 1;
    while (z <= zoom) z = step_after(z);
    return std::min(z, most);
}

int zoom_out(int zoom)
{
    int z = 1;
    for (int next = step_after(z); next < zoom; next = step_after(next)) z = next;
    return zoom <= 1 ? 1 : z;
}

QString zoom_ratio(int zoom)
{
    return QString("%1:1").arg(zoom);
}
