// SPDX-License-Identifier: MIT
// Arbitrary bytes as a PNG image made into a sprite, as create, add and
// the window make them: its header judged, its rows read twice, within a
// budget, in a form the input's last byte chooses; the chunks' checks
// are made right first. A sprite made must be as long as it says it is.
#include <cstdint>
#include <string>
#include <vector>

#include "FileWords.h"
#include "png_picture.h"
#include "sprite_maker.h"

namespace {

// Every chunk's check made right, so that mutations reach the decoder
// rather than stop at the first check.
void fix_checks(std::vector<uint8_t>* png)
{
    constexpr size_t signature = 8;
    uint8_t* p = png->data();
    for (size_t at = signature; at + 12 <= png->size();) {
        const uint64 length = be32(p + at);
        if (length > png->size() - at - 12) break;
        uint32 crc = 0xFFFFFFFFu;
        for (size_t i = at + 4; i < at + 8 + length; ++i) {
            crc ^= p[i];
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        crc = ~crc;
        put_be32(p + at + 8 + length, crc);
        at += 12 + length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size == 0) return 0;
    const uint8_t choice = input[--size];
    std::vector<uint8_t> png(input, input + size);
    fix_checks(&png);
    const uint8_t* data = png.data();
    constexpr uint32 depths[] = {0, 1, 2, 4, 8, 16, 32, 0};
    sprite_form form;
    form.depth = depths[choice & 7];
    if (choice & 8) form.palette = palette_choice::standard;
    form.dither = (choice & 16) != 0;
    form.alpha = (choice & 32) != 0;
    if (choice & 64) form.mode = 12;
    if (choice & 128) form.x_dpi = 45, form.y_dpi = 90;
    // The last choice of depth: RISC OS 5's 5:6:5 or 4:4:4:4, alpha in
    // the pixels where they hold it, each pixel as it is.
    if ((choice & 7) == 7) {
        form.rgb_type = choice & 16 ? 16 : 10;
        form.alpha_in_pixels = true;
        form.pixels = pixel_fit::as_is;
    }
    picture_rows rows;
    if (read_png_rows(data, size, "in", &rows).what != outcome::ok) return 0;
    making_budget budget;
    budget.most = uint64(64) << 20;
    std::vector<unsigned char> sprite;
    std::string description;
    if (make_sprite_bytes(rows, form, "fuzz", "in", budget, 0, &sprite, &description).what != outcome::ok)
        return 0;
    const uint32 next_offset = sprite.size() < 4 ? 0 : le32(sprite.data());
    if (next_offset != sprite.size() || description.empty()) __builtin_trap();
    return 0;
}
