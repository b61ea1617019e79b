// SPDX-License-Identifier: MIT
#include "GraphicsDefs.h"

#include <climits>

namespace {

constexpr int cube_levels = 6;
constexpr int cube_step = 51;
constexpr int cube_size = cube_levels * cube_levels * cube_levels; // 216
constexpr int grey_count = 39;
constexpr int opaque_entries = B_COLOR_MAP_SIZE - 1; // 255 is transparent

color_map build_system_colors()
{
    color_map map{};
    map.id = 0;
    int index = 0;
    for (int r = 0; r < cube_levels; ++r)
        for (int g = 0; g < cube_levels; ++g)
            for (int b = 0; b < cube_levels; ++b)
                map.color_list[index++] =
                    rgb_color{uint8(r * cube_step), uint8(g * cube_step), uint8(b * cube_step), 255};
    for (int i = 1; i <= grey_count; ++i) {
        const uint8 v = uint8((i * 255 + (grey_count + 1) / 2) / (grey_count + 1));
        map.color_list[index++] = rgb_color{v, v, v, 255};
    }
    map.color_list[B_TRANSPARENT_MAGIC_CMAP8] = B_TRANSPARENT_COLOR;

    for (int i = 0; i < B_COLOR_MAP_SIZE; ++i) {
        const rgb_color c = map.color_list[i];
        const int r = 255 - c.red, g = 255 - c.green, b = 255 - c.blue;
        int best = 0, best_distance = INT_MAX;
        for (int j = 0; j < opaque_entries; ++j) {
            const rgb_color d = map.color_list[j];
            const int dr = d.red - r, dg = d.green - g, db = d.blue - b;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < best_distance) best = j, best_distance = distance;
        }
        map.inversion_map[i] = uint8(best);
    }

    // A grey v lies (r - v)^2 + (g - v)^2 + (b - v)^2 from a colour: the
    // same for every grey but for 3v^2 - 2v(r + g + b), so the nearest grey
    // depends on the sum alone, and is looked up by it rather than searched
    // for each of the 32768 colours (the first found of equals, as before).
    constexpr int most_sum = 3 * 255;
    uint8 grey_of_sum[most_sum + 1];
    for (int sum = 0; sum <= most_sum; ++sum) {
        int best = cube_size, best_part = INT_MAX;
        for (int j = cube_size; j < opaque_entries; ++j) {
            const int v = map.color_list[j].red, part = 3 * v * v - 2 * v * sum;
            if (part < best_part) best = j, best_part = part;
        }
        grey_of_sum[sum] = uint8(best);
    }
    for (int c15 = 0; c15 < B_INDEX_MAP_SIZE; ++c15) {
        const int r5 = (c15 >> 10) & 31, g5 = (c15 >> 5) & 31, b5 = c15 & 31;
        const int r = (r5 << 3) | (r5 >> 2), g = (g5 << 3) | (g5 >> 2), b = (b5 << 3) | (b5 >> 2);
        // The nearest cube entry is found per component; only the nearest
        // grey can beat it, and only when strictly nearer.
        auto nearest_level = [](int v) { return (v + cube_step / 2) / cube_step; };
        const int lr = nearest_level(r), lg = nearest_level(g), lb = nearest_level(b);
        int best = (lr * cube_levels + lg) * cube_levels + lb;
        const int cr = r - lr * cube_step, cg = g - lg * cube_step, cb = b - lb * cube_step;
        const int cube_distance = cr * cr + cg * cg + cb * cb;
        const int grey = grey_of_sum[r + g + b], v = map.color_list[grey].red;
        if ((r - v) * (r - v) + (g - v) * (g - v) + (b - v) * (b - v) < cube_distance) best = grey;
        map.index_map[c15] = uint8(best);
    }
    return map;
}

} // namespace

const color_map* system_colors()
{
    static const color_map map = build_system_colors();
    return &map;
}
