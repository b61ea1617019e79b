// SPDX-License-Identifier: MIT
// riscos-sprite create, add, remove and rename as a user runs them: the
// files they write read back from the format's rules, the messages and exit
// codes, and files left as they were when a change cannot be made.
#include <dirent.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <map>

#include <spng.h>

#include <gtest/gtest.h>

#include "FileWords.h"
#include "bitmap_png.h"
#include "pixel_shape.h"
#include "sprite_reference.h"
#include "test_support.h"

namespace {

// width x height, `colours` colours in bands, the first pixel of the
// second row (which a mode 12 sprite keeps) transparent when `hole`.
rgba_bitmap banded(uint32_t width, uint32_t height, uint32_t colours, bool hole)
{
    rgba_bitmap b;
    b.width = width, b.height = height;
    b.pixels.resize(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &b.pixels[(size_t(y) * width + x) * 4];
            const uint32_t k = (x + y) % colours;
            p[0] = uint8_t(k * 37), p[1] = uint8_t(255 - k * 11), p[2] = uint8_t(k * 5), p[3] = 255;
        }
    // This is the alpha of the pixel at x 0, y 1, so a hole needs an image of at least two rows.
    if (hole) b.pixels[size_t(width) * 4 + 3] = 0;
    return b;
}

void write_png_file(const std::string& path, const rgba_bitmap& image, const pixel_shape& shape = {})
{
    bytes out;
    ASSERT_EQ(write_rgba_png(
                  image,
                  [&](const void* d, size_t n) {
                      out.insert(out.end(), static_cast<const uint8_t*>(d),
                                 static_cast<const uint8_t*>(d) + n);
                      return true;
                  },
                  shape)
                  .message,
              "");
    write_file(path, out);
}

// An indexed PNG of the colours `values` name in `palette`, one row.
void write_indexed_png(const std::string& path, const std::vector<std::array<uint8_t, 3>>& palette,
                       const std::vector<uint8_t>& values)
{
    // Goes to libspng directly, because write_rgba_png takes RGBA pixels, which carry no colour
    // numbers.
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    ASSERT_NE(ctx, nullptr);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    // One row at 8 bits a pixel makes each byte of `values` a pixel, so the vector is the image as
    // it stands. The values must be below the palette's size.
    spng_ihdr ihdr = {uint32_t(values.size()), 1, 8, SPNG_COLOR_TYPE_INDEXED, 0, 0, 0};
    spng_set_ihdr(ctx, &ihdr);
    spng_plte plte = {};
    plte.n_entries = uint32_t(palette.size());
    for (size_t k = 0; k < palette.size(); ++k)
        plte.entries[k] = {palette[k][0], palette[k][1], palette[k][2], 0};
    spng_set_plte(ctx, &plte);
    ASSERT_EQ(spng_encode_image(ctx, values.data(), values.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
    size_t size = 0;
    int error = 0;
    // The finished buffer passes to the caller, which is why it is released with free and not by
    // spng_ctx_free.
    void* png = spng_get_png_buffer(ctx, &size, &error);
    ASSERT_NE(png, nullptr);
    write_file(path, bytes(static_cast<uint8_t*>(png), static_cast<uint8_t*>(png) + size));
    free(png);
    spng_ctx_free(ctx);
}

std::vector<written_sprite> read_sprites(const std::string& path)
{
    std::vector<written_sprite> out;
    std::string why;
    EXPECT_TRUE(reference_read(read_file(path), &out, &why)) << path << ": " << why;
    return out;
}

// The sprites of a file as their bytes, by name, in order.
std::vector<std::pair<std::string, bytes>> sprite_bytes(const bytes& file)
{
    std::vector<std::pair<std::string, bytes>> out;
    const auto word = [&](size_t at) { return le32(file.data() + at); };
    size_t at = word(4) - 4;
    for (uint32_t n = word(0); n > 0; --n) {
        const uint32_t size = word(at);
        std::string name(reinterpret_cast<const char*>(&file[at + 4]), 12);
        name.resize(name.find('\0') == std::string::npos ? 12 : name.find('\0'));
        out.emplace_back(name, bytes(file.begin() + long(at), file.begin() + long(at + size)));
        at += size;
    }
    return out;
}

size_t entries_in(const std::string& dir)
{
    size_t n = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

// A RISC OS program's two icon files, each masked: a 34 x 17 PNG drawn in
// mode 12's pixels and a 34 x 34 one for mode 20, each pixel as it is.
TEST(FileCommands, IconPairAsDrawn)
{
    TempDir dir;
    write_png_file(dir / "!myapp.png", banded(34, 17, 16, true));
    write_png_file(dir / "!myapp22.png", banded(34, 34, 16, true));
    const run_result low =
        run({translate_path, "create", "--mode", "12", dir / "!Sprites,ff9", dir / "!myapp.png"});
    ASSERT_EQ(low.exit_code, 0) << low.err;
    EXPECT_NE(low.out.find("made !myapp from"), std::string::npos) << low.out;
    EXPECT_NE(low.out.find("34 x 17 pixels, 4 bits, mode 12, 16-colour palette, mask"), std::string::npos)
        << low.out;
    const run_result high =
        run({translate_path, "create", "--mode", "20", dir / "!Sprites22,ff9", dir / "!myapp22.png"});
    ASSERT_EQ(high.exit_code, 0) << high.err;
    const std::vector<written_sprite> s12 = read_sprites(dir / "!Sprites,ff9");
    const std::vector<written_sprite> s22 = read_sprites(dir / "!Sprites22,ff9");
    ASSERT_EQ(s12.size(), 1u);
    ASSERT_EQ(s22.size(), 1u);
    EXPECT_EQ(s12[0].name, "!myapp");
    EXPECT_EQ(s12[0].mode, 12u);
    EXPECT_EQ(s12[0].width, 34u);
    EXPECT_EQ(s12[0].height, 17u);
    EXPECT_TRUE(s12[0].masked);
    // As drawn, pixel for pixel; the hole shows nothing.
    rgba_bitmap drawn = banded(34, 17, 16, true);
    std::fill_n(drawn.pixels.begin() + 34 * 4, 4, uint8_t(0));
    EXPECT_EQ(s12[0].rgba, drawn.pixels);
    EXPECT_EQ(s22[0].mode, 20u);
    EXPECT_EQ(s22[0].height, 34u);
    const run_result id = run({translate_path, "identify", dir / "!Sprites,ff9", dir / "!Sprites22,ff9"});
    EXPECT_EQ(id.exit_code, 0) << id.err;
    EXPECT_NE(id.out.find("34x17 4bpp (+Mask)"), std::string::npos) << id.out;
}

// How many rows a 34 x 34 PNG of square pixels makes: its own, whatever
// the mode or dpi, unless told to keep its shape; a PNG whose pHYs states
// mode 12's pixels is in them already.
TEST(FileCommands, PixelsAsIsOrKeepingTheShape)
{
    TempDir dir;
    write_png_file(dir / "square.png", banded(34, 34, 16, false));
    write_png_file(dir / "tall.png", banded(34, 34, 16, false), pixel_shape_of(12));
    const struct {
        std::vector<std::string> options;
        const char* in;
        uint32_t rows;
    } cases[] = {
        {{"--mode", "12"}, "square.png", 34},
        {{"--dpi", "90x45"}, "square.png", 34},
        {{"--pixels", "as-is", "--mode", "12"}, "square.png", 34},
        {{"--pixels", "keep-shape", "--mode", "12"}, "square.png", 17},
        {{"--pixels", "keep-shape", "--dpi", "90x45"}, "square.png", 17},
        {{"--pixels", "keep-shape", "--dpi", "45x90"}, "square.png", 68},
        {{"--pixels", "keep-shape"}, "square.png", 34},
        {{"--mode", "12"}, "tall.png", 34},
        {{"--pixels", "keep-shape", "--mode", "12"}, "tall.png", 34},
        {{"--pixels", "keep-shape", "--mode", "20"}, "tall.png", 68},
        {{"--mode", "20"}, "tall.png", 34},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {translate_path, "create", "--force"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.insert(argv.end(), {dir / "out,ff9", dir / c.in});
        const run_result r = run(argv);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::vector<written_sprite> s = read_sprites(dir / "out,ff9");
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].width, 34u);
        EXPECT_EQ(s[0].height, c.rows) << c.in << " " << ::testing::PrintToString(c.options);
    }
    const run_result wrong =
        run({translate_path, "create", "--pixels", "square", dir / "x,ff9", dir / "square.png"});
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_NE(wrong.err.find("--pixels needs as-is or keep-shape"), std::string::npos) << wrong.err;
}

// A mode 12 sprite exported as PNG (with its pHYs of 3544 x 1772 a metre)
// comes back in the new format at 90 x 45 dpi, the same shape and pixels.
TEST(FileCommands, ExportedSpriteComesBackTheSameShape)
{
    TempDir dir;
    write_png_file(dir / "icon.png", banded(34, 17, 16, false));
    ASSERT_EQ(run({translate_path, "create", "--mode", "12", dir / "a,ff9", dir / "icon.png"}).exit_code, 0);
    const run_result exported =
        run({translate_path, "convert", "--space", "rgba32", dir / "a,ff9", dir / "back.png"});
    ASSERT_EQ(exported.exit_code, 0) << exported.err;
    for (const char* pixels : {"as-is", "keep-shape"}) {
        ASSERT_EQ(
            run({translate_path, "create", "--force", "--pixels", pixels, dir / "b,ff9", dir / "back.png"})
                .exit_code,
            0);
        const std::vector<written_sprite> a = read_sprites(dir / "a,ff9"), b = read_sprites(dir / "b,ff9");
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].name, "back");
        EXPECT_EQ(b[0].mode >> 27, 3u);
        EXPECT_EQ((b[0].mode >> 1) & 0x1FFF, 90u);
        EXPECT_EQ((b[0].mode >> 14) & 0x1FFF, 45u);
        EXPECT_EQ(b[0].height, 17u) << pixels;
        EXPECT_EQ(b[0].rgba, a[0].rgba);
    }
}

// An indexed PNG keeps its palette and its colour numbers.
TEST(FileCommands, IndexedPngKeepsItsPalette)
{
    TempDir dir;
    std::vector<std::array<uint8_t, 3>> palette;
    for (int k = 0; k < 16; ++k) palette.push_back({uint8_t(k * 16), uint8_t(255 - k * 16), uint8_t(k)});
    write_indexed_png(dir / "idx.png", palette, {9, 2, 2, 14});
    ASSERT_EQ(run({translate_path, "create", dir / "idx,ff9", dir / "idx.png"}).exit_code, 0);
    const bytes file = read_file(dir / "idx,ff9");
    const std::vector<written_sprite> s = read_sprites(dir / "idx,ff9");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].bpp, 4u);
    // The image word: 9, 2, 2, 14 from the low end, 4 bits each.
    const size_t image = 12 + 44 + 16 * 8;
    EXPECT_EQ(bytes(file.begin() + long(image), file.begin() + long(image) + 2), (bytes{0x29, 0xE2}));
    EXPECT_EQ(file[12 + 44 + 9 * 8 + 1], 9 * 16) << "entry 9 is the file's ninth colour";
}

// What cannot be made is refused with a reason and the usual exit code, and
// writes nothing.
TEST(FileCommands, Refusals)
{
    TempDir dir;
    write_png_file(dir / "many.png", banded(8, 8, 16, false));
    write_png_file(dir / "averylongname.png", banded(2, 2, 2, false));
    write_png_file(dir / "two words.png", banded(2, 2, 2, false));
    write_file(dir / "text.txt", bytes{'h', 'e', 'l', 'l', 'o'});
    write_png_file(dir / "sub1.png", banded(2, 2, 2, false));
    ASSERT_EQ(system(("mkdir " + dir / "b").c_str()), 0);
    write_png_file(dir / "b/MANY.png", banded(2, 2, 2, false));
    struct refusal {
        std::vector<std::string> options; // a value with a dot is a file in the folder
        std::vector<std::string> inputs;
        int code;
        const char* words;
    } cases[] = {
        {{"--depth", "1"}, {"many.png"}, 1, "15 colours, more than the 2 that 1 bit a pixel holds"},
        {{"--depth", "3"}, {"many.png"}, 2, "--depth needs 1, 2, 4, 8, 16 or 32"},
        {{"--mode", "3"}, {"many.png"}, 2, "not 3, 7 or 22"},
        {{"--mode", "12", "--alpha"}, {"many.png"}, 2, "no alpha mask"},
        {{"--mode", "12", "--depth", "8"},
         {"many.png"},
         2,
         "mode 12 has 4 bits a pixel, not 8: leave the depth to the mode, and give --palette default "
         "--dither "
         "for a picture of more colours than its 16"},
        {{"--mode", "28", "--depth", "4"}, {"many.png"}, 2, "not 4: leave the depth to the mode\n"},
        {{"--dpi", "9000"}, {"many.png"}, 2, "--dpi needs"},
        {{"--format", "888"}, {"many.png"}, 2, "--format needs 1555, 8888, 565 or 4444"},
        {{"--format", "565", "--depth", "8"}, {"many.png"}, 2, "5:6:5 pixels take 16 bits, not 8"},
        {{"--format", "4444", "--dpi", "300"}, {"many.png"}, 2, "state 180, 90, 45 or 22 dots per inch"},
        {{"--format", "4444", "--mode", "12"}, {"many.png"}, 2, "a screen mode's pixels are its own"},
        {{"--dither"}, {"many.png"}, 2, "dithering goes with"},
        {{"--palette", "text.txt"}, {"many.png"}, 2, "neither a RISC OS palette file nor a sprite file"},
        {{}, {"averylongname.png"}, 2, "at most 12 characters"},
        {{}, {"two words.png"}, 2, "other than space"},
        {{"--name", "x"}, {"many.png", "sub1.png"}, 2, "a single input"},
        {{}, {"text.txt"}, 1, "neither a PNG image nor a sprite file"},
        {{}, {"missing.png"}, 1, "missing.png"},
        {{}, {"many.png", "b/MANY.png"}, 2, "both give a sprite named many"},
        {{"--frobnicate"}, {"many.png"}, 2, "unknown option --frobnicate"},
        {{}, {}, 2, "create needs OUT and at least one IN"},
    };
    for (const refusal& c : cases) {
        std::vector<std::string> argv = {translate_path, "create"};
        for (const std::string& o : c.options) argv.push_back(o.find('.') != std::string::npos ? dir / o : o);
        if (!c.inputs.empty()) argv.push_back(dir / "out,ff9");
        for (const std::string& in : c.inputs) argv.push_back(dir / in);
        const run_result r = run(argv);
        EXPECT_EQ(r.exit_code, c.code) << c.words << ": " << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
        EXPECT_EQ(access((dir / "out,ff9").c_str(), F_OK), -1) << c.words;
    }
}

// The other options as the file shows them: a default palette is not
// written, an alpha mask sets bit 31, --dpi and --name are kept.
TEST(FileCommands, Options)
{
    TempDir dir;
    rgba_bitmap soft = banded(5, 3, 4, false);
    soft.pixels[3] = 60;
    write_png_file(dir / "soft.png", soft);
    ASSERT_EQ(run({translate_path, "create", "--alpha", "--dpi", "180", "--name", "Glow", dir / "a,ff9",
                   dir / "soft.png"})
                  .exit_code,
              0);
    std::vector<written_sprite> a = read_sprites(dir / "a,ff9");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].name, "glow");
    EXPECT_EQ(a[0].mode >> 31, 1u);
    EXPECT_EQ((a[0].mode >> 1) & 0x1FFF, 180u);
    EXPECT_EQ(a[0].rgba[3], 60);
    const run_result std = run({translate_path, "create", "--palette", "default", "--depth", "4", "--dither",
                                dir / "d,ff9", dir / "soft.png"});
    ASSERT_EQ(std.exit_code, 0) << std.err;
    EXPECT_NE(std.out.find("default palette"), std::string::npos) << std.out;
    const bytes d = read_file(dir / "d,ff9");
    EXPECT_EQ(d[12 + 32], 44) << "no palette before the image";
    // A palette from a sprite file: its first sprite's colours.
    ASSERT_EQ(run({translate_path, "create", "--palette", dir / "a,ff9", "--dither", dir / "p,ff9",
                   dir / "soft.png"})
                  .exit_code,
              0);
    EXPECT_EQ(read_sprites(dir / "p,ff9")[0].bpp, 2u);
    const run_result help = run({translate_path, "create", "--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--palette default"), std::string::npos);
    EXPECT_NE(run({translate_path, "--help"}).out.find("create [OPTIONS] OUT IN..."), std::string::npos);
}

// A file of 132 sprites of every depth, masks and palettes among them.
bytes many_sprites()
{
    std::vector<sprite_recipe> recipes;
    // i % 10 picks the mode while i % 3 and i % 5 pick the size, 1 to 3 words by 1 to 5 rows. As 5
    // divides 10, a mode keeps one height, but it meets all three widths.
    const uint32_t modes[] = {0, 1, 12, 15, 20, 28, new_mode(5), new_mode(6), new_mode(4), 9};
    for (uint32_t i = 0; i < 132; ++i) {
        sprite_recipe r;
        r.name = "sprite" + std::to_string(i);
        r.mode = modes[i % 10];
        r.width_words = i % 3;
        r.height_lines = i % 5;
        r.image.resize(size_t(r.width_words + 1) * (r.height_lines + 1));
        for (size_t k = 0; k < r.image.size(); ++k) r.image[k] = uint32_t(k * 2654435761u + i);
        if (i % 4 == 1 && (r.mode >> 27) == 0) r.mask.assign(r.image.size(), 0xF0F0F0F0u);
        // Two palette entries where mode 12 has sixteen colours: an edit of the file has to carry
        // such a palette over as it is, not fill it up.
        if (i % 10 == 2)
            palette_entry(&r.palette, uint8_t(i), 2, 3), palette_entry(&r.palette, 4, uint8_t(i), 6);
        recipes.push_back(r);
    }
    return build_sprite_file(recipes);
}

// add, remove and rename change what they name and leave every other
// sprite as it was, byte for byte and in its place.
TEST(FileCommands, EditsChangeOnlyWhatTheyName)
{
    TempDir dir;
    const std::string file = dir / "many,ff9";
    const bytes before = many_sprites();
    write_file(file, before);
    const auto old = sprite_bytes(before);
    ASSERT_EQ(old.size(), 132u);
    write_png_file(dir / "SPRITE7.png", banded(9, 4, 3, true));
    write_png_file(dir / "fresh.png", banded(3, 3, 2, false));

    const run_result add = run({translate_path, "add", file, dir / "SPRITE7.png", dir / "fresh.png"});
    ASSERT_EQ(add.exit_code, 0) << add.err;
    EXPECT_NE(add.out.find("replaced sprite7"), std::string::npos) << add.out;
    EXPECT_NE(add.out.find("added fresh"), std::string::npos) << add.out;
    auto now = sprite_bytes(read_file(file));
    ASSERT_EQ(now.size(), 133u);
    for (size_t i = 0; i < 132; ++i)
        if (i != 7) {
            EXPECT_EQ(now[i], old[i]) << i;
        }
    EXPECT_EQ(now[7].first, "sprite7");
    EXPECT_NE(now[7].second, old[7].second);
    EXPECT_EQ(now[132].first, "fresh");
    EXPECT_EQ(read_sprites(file)[7].width, 9u);

    const run_result remove = run({translate_path, "remove", file, "Sprite3", "fresh"});
    ASSERT_EQ(remove.exit_code, 0) << remove.err;
    now = sprite_bytes(read_file(file));
    ASSERT_EQ(now.size(), 131u);
    for (size_t i = 0, k = 0; i < 132; ++i) {
        if (i == 3) continue;
        if (i != 7) {
            EXPECT_EQ(now[k], old[i]) << i;
        }
        ++k;
    }

    const run_result rename = run({translate_path, "rename", file, "SPRITE100", "Renamed"});
    ASSERT_EQ(rename.exit_code, 0) << rename.err;
    EXPECT_NE(rename.out.find("renamed sprite100 to renamed"), std::string::npos) << rename.out;
    const auto after = sprite_bytes(read_file(file));
    for (size_t k = 0; k < after.size(); ++k) {
        if (k == 99) {
            EXPECT_EQ(after[k].first, "renamed");
            bytes a = after[k].second, b = now[k].second;
            std::fill_n(a.begin() + 4, 12, 0), std::fill_n(b.begin() + 4, 12, 0);
            EXPECT_EQ(a, b) << "only the name changes";
        } else {
            EXPECT_EQ(after[k], now[k]) << k;
        }
    }
    std::vector<written_sprite> all;
    std::string why;
    EXPECT_TRUE(reference_read(read_file(file), &all, &why)) << why;
}

// A change that cannot be made leaves the file as it was: names it does
// not hold, names taken, a file that is not whole, a full disk.
TEST(FileCommands, FailedChangesLeaveTheFile)
{
    TempDir dir;
    const std::string file = dir / "many,ff9";
    const bytes before = many_sprites();
    write_file(file, before);
    write_png_file(dir / "big.png", banded(200, 200, 2, false));
    struct attempt {
        std::vector<std::string> args;
        int code;
        const char* words;
        long file_limit;
    } attempts[] = {
        {{"remove", file, "sprite1", "nosuch"}, 1, "holds no sprite named nosuch; nothing was removed", -1},
        {{"rename", file, "nosuch", "x"}, 1, "holds no sprite named nosuch", -1},
        {{"rename", file, "sprite1", "SPRITE2"}, 1, "already holds a sprite named sprite2", -1},
        {{"rename", file, "sprite1", "much_too_long_name"}, 2, "at most 12 characters", -1},
        {{"add", file, dir / "big.png"}, 3, "many,ff9", long(before.size() + 100)},
        {{"remove", file, "sprite0"}, 3, "many,ff9", long(before.size() / 2)},
    };
    for (const attempt& a : attempts) {
        std::vector<std::string> argv = {translate_path};
        argv.insert(argv.end(), a.args.begin(), a.args.end());
        const run_result r = run(argv, {}, a.file_limit);
        EXPECT_EQ(r.exit_code, a.code) << a.words << ": " << r.err;
        EXPECT_NE(r.err.find(a.words), std::string::npos) << r.err;
        EXPECT_EQ(read_file(file), before) << a.words;
        EXPECT_EQ(entries_in(dir.Path()), 2u) << "nothing left behind: " << a.words;
    }
    // A file whose header and sprites disagree is not rewritten.
    bytes broken = before;
    broken[0] = 200;
    write_file(file, broken);
    const run_result r = run({translate_path, "rename", file, "sprite1", "x"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("losing part of it"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(file), broken);
    // Told in words that agree with the number.
    bytes tail = before;
    tail.push_back(0);
    write_file(file, tail);
    const run_result told = run({translate_path, "rename", file, "sprite1", "x"});
    EXPECT_EQ(told.exit_code, 1);
    EXPECT_NE(told.err.find(": 1 byte follows its last sprite, which changing it would lose"),
              std::string::npos)
        << told.err;
    EXPECT_EQ(read_file(file), tail);
}

// A PNG's stated size is judged before a row of it is decoded: by the
// readers' limits, which the writer keeps too, and by --max-memory, given
// after the command or before it. A picture cut short after its header
// is found too large, not unreadable: its rows were never reached.
// A palette file is judged by what it is before a byte of it is read: a
// pipe that no program writes into is refused at once, never waited on, and
// a file of 40 GiB (with nothing stored) by its size.
TEST(FileCommands, PaletteFilesAreJudgedBeforeTheyAreRead)
{
    TempDir dir;
    write_png_file(dir / "p.png", banded(2, 2, 2, false));
    write_file(dir / "huge,ff9", bytes{});
    std::filesystem::resize_file(std::filesystem::path(dir / "huge,ff9"), uintmax_t(40) << 30);
    const WriterlessPipe pipe(dir / "pipe");
    struct refusal {
        std::string palette;
        std::vector<std::string> before; // options before --palette
        std::vector<std::string> after;  // and after it
        std::string words;
    } cases[] = {
        {pipe.Path(), {}, {}, "--palette " + pipe.Path() + ": not a regular file"},
        {dir / "huge,ff9",
         {},
         {},
         "--palette " + dir / "huge,ff9" + ": the file takes 40960 MiB, more than the 4095 MiB allowed"},
        {dir / "huge,ff9",
         {"--max-memory", "64"},
         {},
         "--palette " + dir / "huge,ff9" + ": the file takes 40960 MiB, more than the 64 MiB allowed"},
        {dir / "huge,ff9",
         {},
         {"--max-memory", "64"},
         "--palette " + dir / "huge,ff9" + ": the file takes 40960 MiB, more than the 64 MiB allowed"},
    };
    for (const refusal& c : cases) {
        std::vector<std::string> argv = {translate_path, "create"};
        argv.insert(argv.end(), c.before.begin(), c.before.end());
        argv.insert(argv.end(), {"--palette", c.palette});
        argv.insert(argv.end(), c.after.begin(), c.after.end());
        argv.insert(argv.end(), {dir / "out,ff9", dir / "p.png"});
        const run_result r = run(argv);
        EXPECT_EQ(r.exit_code, 2) << c.words << ": " << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out,ff9")) << c.words;
    }
    EXPECT_FALSE(pipe.WriterCame()) << "the pipe was waited on";
}

TEST(FileCommands, LargePicturesAreJudgedFromTheirHeader)
{
    TempDir dir;
    const bytes claim = restated_png(black_png(1, 1), 2147483647, 1);
    EXPECT_LE(claim.size(), 70u);
    write_file(dir / "claim.png", claim);
    write_file(dir / "wide.png", black_png(16777217, 1));
    bytes black = black_png(30000, 30000);
    std::printf("PNG of 2147483647 x 1: %zu bytes; of 30000 x 30000 black: %zu bytes\n", claim.size(),
                black.size());
    black.resize(1000);
    write_file(dir / "black.png", black);
    const std::string file = dir / "kept,ff9";
    const bytes kept = many_sprites();
    write_file(file, kept);
    const std::string out = dir / "out,ff9";
    const std::string too_large = ": too large: 30000 x 30000 would need ";
    struct attempt {
        std::vector<std::string> args;
        int code;
        std::string words;
    } attempts[] = {
        {{"create", out, dir / "claim.png"},
         1,
         dir / "claim.png" +
             ": too large: 2147483647 x 1 pixels: a bitmap stream states no side longer than 16777216"},
        {{"create", out, dir / "wide.png"},
         1,
         dir / "wide.png" +
             ": too large: 16777217 x 1 pixels: a bitmap stream states no side longer than 16777216"},
        {{"create", "--max-memory", "64", out, dir / "black.png"}, 1, dir / "black.png" + too_large},
        {{"--max-memory", "64", "create", out, dir / "black.png"}, 1, dir / "black.png" + too_large},
        {{"add", "--max-memory", "64", file, dir / "black.png"}, 1, "MiB, more than the 64 MiB allowed"},
        {{"create", "--max-memory", "0", out, dir / "black.png"},
         2,
         "--max-memory needs a number of MiB from 1 to 1073741824"},
        {{"--space", "rgb16", "create", out, dir / "black.png"}, 2, "create takes no --space"},
        {{"--max-memory", "64", "remove", file, "sprite1"}, 2, "remove takes no --max-memory"},
    };
    for (const attempt& a : attempts) {
        std::vector<std::string> argv = {translate_path};
        argv.insert(argv.end(), a.args.begin(), a.args.end());
        const run_result r = run(argv);
        EXPECT_EQ(r.exit_code, a.code) << a.words << ": " << r.err;
        EXPECT_NE(r.err.find(a.words), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << a.words;
        EXPECT_EQ(read_file(file), kept) << a.words;
    }
}

// A PNG is decoded a row at a time into the sprite: a picture whose RGBA
// takes twice the memory the process may map is made within it.
TEST(FileCommands, PicturesAreMadeARowAtATime)
{
    TempDir dir;
    write_file(dir / "black.png", black_png(6000, 6000));
#ifdef UNDER_SANITIZER
    const long address_limit = -1; // the sanitizers reserve more address space than that
#else
    const long address_limit = under_emulator() ? -1 : 80; // MiB; the RGBA alone takes 137
#endif
    const run_result r =
        run({translate_path, "create", "--max-memory", "16", dir / "out,ff9", dir / "black.png"}, {}, -1,
            address_limit);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("6000 x 6000 pixels, 1 bit"), std::string::npos) << r.out;
    const std::vector<written_sprite> made = read_sprites(dir / "out,ff9");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].rgba.size(), size_t(6000) * 6000 * 4);
}

// An interlaced PNG, whose rows come in passes and so is decoded whole,
// makes the sprite its plain form makes.
TEST(FileCommands, InterlacedPngsMakeTheSameSprite)
{
    TempDir dir;
    const rgba_bitmap picture = banded(13, 9, 6, true);
    for (const uint8_t interlace : {uint8_t(0), uint8_t(1)}) {
        spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
        ASSERT_NE(ctx, nullptr);
        spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
        spng_ihdr ihdr = {13, 9, 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 0, 0, interlace};
        spng_set_ihdr(ctx, &ihdr);
        ASSERT_EQ(spng_encode_image(ctx, picture.pixels.data(), picture.pixels.size(), SPNG_FMT_PNG,
                                    SPNG_ENCODE_FINALIZE),
                  0);
        size_t size = 0;
        int error = 0;
        void* png = spng_get_png_buffer(ctx, &size, &error);
        ASSERT_NE(png, nullptr);
        ASSERT_EQ(static_cast<uint8_t*>(png)[28], interlace) << "the header's interlace method";
        const std::string name = interlace ? "laced" : "plain";
        write_file(dir / name + ".png", bytes(static_cast<uint8_t*>(png), static_cast<uint8_t*>(png) + size));
        free(png);
        spng_ctx_free(ctx);
        const run_result r =
            run({translate_path, "create", "--name", "pic", dir / name + ",ff9", dir / name + ".png"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    EXPECT_EQ(read_file(dir / "laced,ff9"), read_file(dir / "plain,ff9"));
    EXPECT_EQ(read_sprites(dir / "plain,ff9").at(0).width, 13u);
}

// Sprites of sprite files are copied as they stand.
TEST(FileCommands, SpriteFilesAreCopied)
{
    TempDir dir;
    const bytes many = many_sprites();
    write_file(dir / "many,ff9", many);
    write_png_file(dir / "pic.png", banded(4, 4, 4, false));
    // Sprites come out in the order of the inputs, so the 132 copied ones keep their places and
    // the PNG's sprite is last, at index 132.
    const run_result r = run({translate_path, "create", dir / "out,ff9", dir / "many,ff9", dir / "pic.png"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto from = sprite_bytes(many), got = sprite_bytes(read_file(dir / "out,ff9"));
    ASSERT_EQ(got.size(), 133u);
    for (size_t i = 0; i < 132; ++i) EXPECT_EQ(got[i], from[i]) << i;
    EXPECT_EQ(got[132].first, "pic");
}

} // namespace
