// SPDX-License-Identifier: MIT
#include "bench_sprites.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <unistd.h>

#include <GraphicsDefs.h>
#include <TranslatorFormats.h>

#include "ModeWord.h"
#include "SpriteLayout.h"

// Builds random sprites in memory, one depth at a time, and keeps one add-on loaded for a chosen
// colour space. A depth row drives make_bench_sprite, which fills a sprite_recipe and passes it to
// build_sprite. SpaceAddOn passes the space on through a settings file in its own temporary
// directory, so that file is written before the add-on loads.
const depth_case bench_depths[6] = {
    {"1bpp", 1, 0, false},
    {"4bpp", 4, 27, false},
    {"8bpp_pal256", 8, 28, true},
    {"8bpp_nopal", 8, 28, false},
    {"16bpp", 16, mode_of_type(5), false},
    {"32bpp", 32, mode_of_type(6), false},
};

const space_case bench_spaces[6] = {{"CMAP8", B_CMAP8}, {"RGB15", B_RGB15}, {"RGBA15", B_RGBA15},
                                    {"RGB16", B_RGB16}, {"RGB32", B_RGB32}, {"RGBA32", B_RGBA32}};

const translator_info bench_sprite_info = {0x53505249, 0, B_TRANSLATOR_BITMAP, 0.9f, 0.8f, "", ""};

bytes make_bench_sprite(const depth_case& d, bool masked, uint32_t width, uint32_t height)
{
    sprite_recipe s;
    s.mode = d.mode;
    // Rows are whole words, so width * bpp must be a multiple of 32 and at least 32: 4096 pixels
    // at 8 bpp give 1024 words, stored as 1023.
    const uint32_t words_per_row = width * d.bpp / 32;
    s.width_words = words_per_row - 1;
    s.height_lines = height - 1;
    // The fixed seed restarts the same sequence on each call, so repeated runs work on the same
    // pixels.
    std::mt19937 random(42);
    if (d.palette)
        for (int i = 0; i < 256; ++i)
            palette_entry(&s.palette, uint8_t(uint32_t(random())), uint8_t(uint32_t(random())),
                          uint8_t(uint32_t(random())));
    s.image.resize(size_t(words_per_row) * height);
    for (uint32_t& w : s.image) w = uint32_t(random());
    if (masked) {
        // Like the masks of real sprites: shapes, here a disc in every
        // 64 x 64 tile, opaque inside and transparent outside.
        const uint32_t per_word = pixels_per_word(d.bpp), pixel_bits = pixel_mask_of(d.bpp);
        s.mask.resize(s.image.size());
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t wx = 0; wx < words_per_row; ++wx) {
                uint32_t w = 0;
                for (uint32_t i = 0; i < per_word; ++i) {
                    const int dx = int((wx * per_word + i) % 64) - 32, dy = int(y % 64) - 32;
                    // Pixel i sits i * bpp bits up, the leftmost lowest. With dy 0, tile column 3
                    // gives dx -29 and 841 < 900, opaque; column 2 gives 900 and stays clear.
                    if (dx * dx + dy * dy < 30 * 30) w |= pixel_bits << (i * d.bpp);
                }
                s.mask[size_t(y) * words_per_row + wx] = w;
            }
    }
    return build_sprite(s);
}

SpaceAddOn::SpaceAddOn()
{
    char dir[] = "/tmp/mirvane-bench-XXXXXX";
    const char* made = ::mkdtemp(dir);
    if (made == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    fDir = made;
}

SpaceAddOn::~SpaceAddOn()
{
    fAddon.Unload();
    ::unlink((fDir + "/Mirvane_Settings").c_str());
    ::rmdir(fDir.c_str());
}

const AddOn& SpaceAddOn::For(int32 space)
{
    if (fSpace != space || !fAddon.Loaded()) {
        fAddon.Unload();
        const std::string text = "color_space = " + std::to_string(space) + "\n";
        write_file(fDir + "/Mirvane_Settings", bytes(text.begin(), text.end()));
        ::setenv("XDG_CONFIG_HOME", fDir.c_str(), 1);
        if (const result r = load_addon(MIRVANE_ADDON_PATH, &fAddon); r.what != outcome::ok) {
            std::fprintf(stderr, "%s\n", r.message.c_str());
            std::exit(1);
        }
        // Recorded only after a successful load. Each call returns the same fAddon, so a reference
        // kept from earlier follows the new space.
        fSpace = space;
    }
    return fAddon;
}
