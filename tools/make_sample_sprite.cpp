// SPDX-License-Identifier: MIT
// Writes the sample sprite the quick start converts: a 64 x 64 8-bit disc
// shaded across the default palette, masked outside its edge.
#include <cstdio>

#include "sprite_builder.h"
#include "tool_usage.h"

namespace {

// Computes an image plane and a mask plane word by word, then builds the sprite and writes it to
// the path given. Options are dealt with first, then a wrong number of arguments exits with 2, and
// a failure to build or write with 1.
const char usage[] = "usage: make_sample_sprite OUT\n"
                     "Writes the sample sprite, a masked 64 x 64 disc of 8 bits per pixel, to OUT.\n";

} // namespace

int main(int argc, char** argv)
{
    if (const int code = help_or_bad_option(argc, argv, usage); code >= 0) return code;
    if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    constexpr int size = 64, words_per_row = size / 4;
    sprite_recipe s;
    s.name = "sample";
    s.mode = 28; // 8 bits per pixel, default palette
    // Both sizes are stored less one: 16 words as 15, 64 rows as 63.
    s.width_words = words_per_row - 1;
    s.height_lines = size - 1;
    for (int y = 0; y < size; ++y) {
        for (int wx = 0; wx < words_per_row; ++wx) {
            uint32_t image = 0, mask = 0;
            for (int i = 0; i < 4; ++i) {
                const int x = wx * 4 + i, dx = x - size / 2, dy = y - size / 2;
                // The radius is 31 around (32, 32). On row 32, x = 1 gives 961, which is not below
                // 961 and so outside; x = 2 gives 900, inside.
                const bool inside = dx * dx + dy * dy < (size / 2 - 1) * (size / 2 - 1);
                const uint32_t colour = uint32_t((x * 4 + y * 2) & 0xFF);
                // The leftmost of the four pixels takes the lowest byte of the word.
                image |= colour << (8 * i);
                if (inside) mask |= 0xFFu << (8 * i);
            }
            s.image.push_back(image);
            s.mask.push_back(mask);
        }
    }
    try {
        write_file(argv[1], build_sprite(s));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_sprite: %s\n", e.what());
        return 1;
    }
    return 0;
}
