// SPDX-License-Identifier: MIT
// Writes sprite files made by the sprite builder (every depth, masks,
// palettes, modes the translator refuses, files of several sprites) and
// bitmap streams in each colour space: the fuzz seeds, and the fixtures
// the web package is held against. Beside them, a file for each rule a
// refusal names with its code and words (RULE.words).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include <GraphicsDefs.h>

#include "ModeWord.h"
#include "bitmap_png.h"
#include "read_cases.h"
#include "refusal_cases.h"
#include "sprite_builder.h"
#include "tool_usage.h"

namespace {

bytes bitmap_stream(uint32_t width, uint32_t height, uint32_t bytes_per_pixel, uint32_t space,
                    std::mt19937& random)
{
    const uint32_t row_bytes = (width * bytes_per_pixel + 3) / 4 * 4;
    bytes pixels(size_t(row_bytes) * height);
    for (uint8_t& b : pixels) b = uint8_t(uint32_t(random()));
    return build_bitmap_stream(width, height, row_bytes, space, pixels);
}

const char usage[] = "usage: make_seeds DIR\n"
                     "Writes sprite files of every kind, hostile ones among them, into DIR/sprite\n"
                     "and DIR/sprite_file, bitmap streams into DIR/png and PNG images into\n"
                     "DIR/making.\n";

void write_seeds(const std::string& dir);

} // namespace

int main(int argc, char** argv)
{
    if (const int code = help_or_bad_option(argc, argv, usage); code >= 0) return code;
    if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    try {
        write_seeds(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}

namespace {

void write_seeds(const std::string& dir)
{
    std::filesystem::create_directories(dir + "/sprite");
    std::filesystem::create_directories(dir + "/png");
    std::filesystem::create_directories(dir + "/sprite_file");
    std::mt19937 random(1);
    int n = 0;
    const uint32_t modes[] = {
        0, 26, 27, 28, mode_of_type(1), mode_of_type(5), mode_of_type(6), 3, 29, mode_of_type(8)};
    for (uint32_t mode : modes) {
        for (int variant = 0; variant < 4; ++variant) {
            sprite_recipe s;
            s.mode = mode;
            s.width_words = variant == 0 ? 0 : uint32_t(variant);
            s.height_lines = uint32_t(variant * 2);
            s.first_bit = variant == 3 ? 4 : 0;
            s.last_bit = variant == 2 ? 19 : 31;
            for (uint32_t i = 0; i < words_of(s); ++i) s.image.push_back(uint32_t(random()));
            if (variant % 2 == 1)
                for (uint32_t i = 0; i < words_of(s); ++i) s.mask.push_back(uint32_t(random()));
            const int entries = mode == 28 ? (variant == 1   ? 16
                                              : variant == 2 ? 64
                                              : variant == 3 ? 256
                                                             : 0)
                                           : variant;
            for (int i = 0; i < entries; ++i)
                palette_entry(&s.palette, uint8_t(uint32_t(random())), uint8_t(uint32_t(random())),
                              uint8_t(uint32_t(random())));
            write_file(dir + "/sprite/seed-" + std::to_string(n++), build_sprite(s));
        }
    }
    // A mode 12 sprite of 34 x 17 with a mask, its rows ending inside a
    // word: the one the web package's install test decodes.
    {
        sprite_recipe s;
        s.name = "mode12";
        s.mode = 12;
        s.width_words = 4;
        s.height_lines = 16;
        s.last_bit = 7;
        for (uint32_t i = 0; i < words_of(s); ++i) s.image.push_back(uint32_t(random()));
        s.mask.assign(words_of(s), 0xFFFFFFFFu);
        write_file(dir + "/sprite/mode12-masked", build_sprite(s));
    }
    // Files of a few sprites each, for the host's list of sprites.
    for (int a = 0; a < 6; ++a) {
        std::vector<sprite_recipe> sprites;
        for (int k = 0; k <= a; ++k) {
            sprite_recipe s;
            s.name = "sprite" + std::to_string(k);
            s.mode = modes[(a + k) % 4];
            s.width_words = uint32_t(k % 3);
            s.height_lines = uint32_t(a);
            sprites.push_back(s);
        }
        write_file(dir + "/sprite_file/seed-" + std::to_string(a), build_sprite_file(sprites));
    }
    const struct {
        uint32_t space, bytes_per_pixel;
    } spaces[] = {{B_CMAP8, 1}, {B_RGB15, 2},  {B_RGBA15, 2}, {B_RGB16, 2},
                  {B_RGB32, 4}, {B_RGBA32, 4}, {99, 1}};
    n = 0;
    for (const auto& s : spaces)
        for (uint32_t w : {1u, 3u, 17u})
            write_file(dir + "/png/seed-" + std::to_string(n++),
                       bitmap_stream(w, w == 17 ? 2 : w, s.bytes_per_pixel, s.space, random));
    // PNG images to make sprites of: few colours and many, opaque and
    // with holes.
    std::filesystem::create_directories(dir + "/making");
    n = 0;
    for (const uint32_t colours : {2u, 5u, 300u})
        for (const bool holes : {false, true}) {
            rgba_bitmap image;
            image.width = colours == 300 ? 20 : 5;
            image.height = colours == 300 ? 16 : 3;
            for (uint32_t i = 0; i < image.width * image.height; ++i)
                image.pixels.insert(image.pixels.end(),
                                    {uint8_t(i % colours * 37), uint8_t(i % colours / 7 * 50),
                                     uint8_t(i % colours), uint8_t(holes && i % 4 == 1 ? 0 : 255)});
            bytes png;
            const png_sink sink = [&png](const void* d, size_t size) {
                png.insert(png.end(), static_cast<const uint8_t*>(d), static_cast<const uint8_t*>(d) + size);
                return true;
            };
            if (const result r = write_rgba_png(image, sink); r.what != outcome::ok)
                throw std::runtime_error(r.message);
            write_file(dir + "/making/seed-" + std::to_string(n++), png);
            // The same with a last byte that chooses RISC OS 5's 5:6:5 and
            // 4:4:4:4 pixels with alpha (the target reads it as the form).
            for (const uint8_t choice : {uint8_t(7 | 32), uint8_t(7 | 16 | 32)}) {
                bytes chosen = png;
                chosen.push_back(choice);
                write_file(dir + "/making/seed-" + std::to_string(n++), chosen);
            }
        }
    // The read table's sprites of the words hosts re-lay for the add-on:
    // numbered modes past 28, RISC OS 5 words and the types the add-on
    // lacks, each alone and all of them in one file.
    for (const case_file& f : case_files()) {
        const bool later_mode = f.name.rfind("mode-", 0) == 0 && std::atoi(f.name.c_str() + 5) >= 29;
        const bool typed = f.name.rfind("riscos5-", 0) == 0 || f.name.rfind("type-8", 0) == 0 ||
                           f.name.rfind("type-10", 0) == 0;
        if (later_mode || typed) write_file(dir + "/sprite/" + f.name, f.data);
        if (f.name == "types.spr") write_file(dir + "/sprite_file/" + f.name, f.data);
    }
    std::filesystem::create_directories(dir + "/refusals");
    for (const refusal_case& c : refusal_cases()) {
        const std::string base = dir + "/refusals/" + c.rule;
        write_file(base + ".spr", c.file);
        const std::string words =
            std::string(c.truncated ? "truncated" : "not_sprite") + "\n" + c.words + "\n";
        write_file(base + ".words", bytes(words.begin(), words.end()));
    }
}

} // namespace
