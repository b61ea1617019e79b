// SPDX-License-Identifier: MIT
// Arbitrary bytes as a PNG image made into a sprite, as create, add and
// the window make them: its header judged, its rows read twice, within a
// budget, in a form the input's last byte chooses. A sprite made must be
// as long as it says it is.
#include <cstdint>
#include <string>
#include <vector>

#include "png_picture.h"
#include "sprite_maker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t choice = data[--size];
    constexpr uint32 depths[] = {0, 1, 2, 4, 8, 16, 32, 0};
    sprite_form form;
    form.depth = depths[choice & 7];
    if (choice & 8) form.palette = palette_choice::standard;
    form.dither = (choice & 16) != 0;
    form.alpha = (choice & 32) != 0;
    if (choice & 64) form.mode = 12;
    if (choice & 128) form.x_dpi = 45, form.y_dpi = 90;
    picture_rows rows;
    if (read_png_rows(data, size, "in", &rows).what != outcome::ok) return 0;
    making_budget budget;
    budget.most = uint64(64) << 20;
    std::vector<unsigned char> sprite;
    std::string description;
    if (make_sprite_bytes(rows, form, "fuzz", "in", budget, 0, &sprite, &description).what != outcome::ok)
        return 0;
    const uint32 next_offset = sprite.size() < 4 ? 0
                                                 : uint32(sprite[0]) | uint32(sprite[1]) << 8 |
                                                       uint32(sprite[2]) << 16 | uint32(sprite[3]) << 24;
    if (next_offset != sprite.size() || description.empty()) __builtin_trap();
    return 0;
}
