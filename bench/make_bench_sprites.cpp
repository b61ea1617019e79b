// SPDX-License-Identifier: MIT
// Sprite files for the whole-process figures: one large 8-bit or 32-bit
// sprite, or many small 4-bit icons.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "sprite_builder.h"
#include "tool_usage.h"

namespace {

// Fills a recipe with mode, size and pixel words, has build_sprite turn it into bytes, and writes
// those to disk. The first argument picks one of three branches, each checking its own argument
// count; what matches none gets the usage text and exit code 2.
const char usage[] = "usage: make_bench_sprites large OUT | large32 OUT | icons DIR COUNT\n"
                     "Writes one 4096 x 4096 sprite to OUT, 8-bit with a 256-entry palette (large)\n"
                     "or 32-bit (large32), or COUNT 4-bit icons into DIR.\n";

} // namespace

int main(int argc, char** argv)
{
    // A negative code means carry on; zero or above ends the program with it.
    if (const int code = help_or_bad_option(argc, argv, usage); code >= 0) return code;
    const std::string what = argc > 1 ? argv[1] : "";
    // The fixed seed gives the icons the same pixels and masks on each run.
    std::mt19937 random(7);
    if (what == "large" && argc == 3) {
        sprite_recipe s;
        s.mode = 28;
        // Sizes are stored less one: 4096 pixels at four a word make 1024 words, stored as 1023.
        s.width_words = 4096 / 4 - 1;
        s.height_lines = 4096 - 1;
        for (int i = 0; i < 256; ++i) palette_entry(&s.palette, uint8_t(i), uint8_t(255 - i), uint8_t(i * 7));
        // Smooth bands, like a drawn picture rather than noise.
        for (uint32_t y = 0; y < 4096; ++y)
            for (uint32_t x = 0; x < 4096; x += 4) {
                uint32_t w = 0;
                // The leftmost pixel goes in the lowest byte. At x = 64, y = 128 the index is 1 +
                // 2 = 3.
                for (uint32_t i = 0; i < 4; ++i) w |= (((x + i) / 64 + y / 64) & 0xFF) << (8 * i);
                s.image.push_back(w);
            }
        write_file(argv[2], build_sprite(s));
        return 0;
    }
    if (what == "large32" && argc == 3) {
        sprite_recipe s;
        s.mode = new_mode(6);
        s.width_words = 4096 - 1;
        s.height_lines = 4096 - 1;
        // Smooth gradients, as a photograph's colours run.
        s.image.reserve(size_t(4096) * 4096);
        // Each term peaks at 255, as 8190 / 32 does, so no channel spills into the next.
        for (uint32_t y = 0; y < 4096; ++y)
            for (uint32_t x = 0; x < 4096; ++x)
                s.image.push_back((x / 16) | (y / 16) << 8 | ((x + y) / 32) << 16);
        write_file(argv[2], build_sprite(s));
        return 0;
    }
    if (what == "icons" && argc == 4) {
        const int count = std::atoi(argv[3]);
        for (int n = 0; n < count; ++n) {
            sprite_recipe s; // 34 x 17 pixels at 4 bits: 5 words a row, last_bit 7
            s.name = "icon" + std::to_string(n);
            s.mode = 27;
            s.width_words = 4;
            s.height_lines = 16;
            // A row is 34 * 4 = 136 bits, four full words and 8 bits, so the fifth ends at bit 7.
            s.last_bit = 7;
            for (int i = 0; i < 5 * 17; ++i) {
                s.image.push_back(uint32_t(random()));
                // ORing two random words sets about three quarters of the mask bits.
                s.mask.push_back(uint32_t(random()) | uint32_t(random()));
            }
            write_file(std::string(argv[2]) + "/icon" + std::to_string(n) + ",ff9", build_sprite(s));
        }
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}
