// SPDX-License-Identifier: MIT
// One read test over every host, as kimageformats' readtest drives every
// plugin over its pairs of file and expected image: each row of the table
// in tests/read (read_cases.h) through every host built here, in each of
// its ways, showing what the row says a host of its kind shows; and every
// sprite of the shared real files as the format gives it, and as the
// command line's PNG shows it. The table itself is held to its recipes
// and to the format's own examples. The hosts are in read_hosts.h; the
// web's and Python's reads of the same table are web/test/read.test.mjs
// and python/tests/test_read_table.py, GIMP's is in gimp_test.
#include <array>
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "ShownPalettes.h"
#include "bitmap_png.h"
#include "format_reference.h"
#include "read_hosts.h"
#include "read_table.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

class Read : public ::testing::TestWithParam<read_host> {
  protected:
    void SetUp() override
    {
        if (!GetParam().absent.empty()) GTEST_SKIP() << GetParam().absent;
    }
};

const std::vector<table_file>& table()
{
    static const std::vector<table_file>* once = [] {
        auto* files = new std::vector<table_file>;
        std::string why;
        if (!read_table(read_table_dir(), files, &why)) ADD_FAILURE() << read_table_dir() << ": " << why;
        return files;
    }();
    return *once;
}

TEST_P(Read, EveryRowOfTheTable)
{
    const read_host& host = GetParam();
    ASSERT_FALSE(table().empty());
    for (const table_file& file : table()) {
        std::map<uint32_t, const table_row*> rows;
        std::vector<uint32_t> sprites;
        for (const table_row& row : file.rows)
            if (host.every_sprite || row.sprite == 0) {
                rows[row.sprite] = &row;
                sprites.push_back(row.sprite);
            }
        if (sprites.empty()) continue;
        std::set<uint32_t> read;
        for (const sprite_read& r : host.read(file.path, sprites)) {
            const table_row& row = *rows.at(r.sprite);
            const std::string what =
                file.path + "[" + std::to_string(r.sprite) + "] " + row.label + ", " + r.way;
            EXPECT_EQ(r.error, "") << what;
            if (!r.error.empty()) continue;
            EXPECT_TRUE(shows(row.shown[size_t(host.kind)], r.width, r.height, r.rgba)) << what;
            read.insert(r.sprite);
        }
        EXPECT_EQ(read.size(), sprites.size()) << file.path << ": sprites not read";
    }
}

// What the command line's PNG shows of every sprite of a real file, by
// index: what every host that makes RGBA must show, to the byte.
const std::map<uint32_t, rgba_image>& command_line_pngs(const std::string& file)
{
    static TempDir* dir = new TempDir;
    static std::map<std::string, std::map<uint32_t, rgba_image>> known;
    const auto found = known.find(file);
    if (found != known.end()) return found->second;
    std::map<uint32_t, rgba_image>& pngs = known[file];
    const std::string out = *dir / std::to_string(known.size());
    fs::create_directory(out);
    run({translate_path, "convert", "--all", "--space", "rgba32", "-d", out, file});
    // BASE-INDEX-NAME.png, BASE the file's name without .spr.
    const std::string base = fs::path(file).stem();
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string leaf = entry.path().filename();
        rgba_image png;
        EXPECT_TRUE(decode_png(read_file(entry.path()), &png)) << entry.path();
        pngs[uint32_t(std::stoul(leaf.substr(base.size() + 1)))] = png;
    }
    return pngs;
}

// Every sprite of every real file (a host that reads only the first, the
// first): read where the command line converts it, refused where it
// refuses it; the pixels the format gives where the reference knows
// them; and, from a host that makes RGBA, the command line's PNG itself.
TEST_P(Read, RealSprites)
{
    if (!have_real_sprites()) GTEST_SKIP() << "no shared sprites at " << sprites_dir;
    const read_host& host = GetParam();
    size_t known = 0, agreed = 0;
    for (const manifest_row& row : read_manifest()) {
        const std::string path = std::string(sprites_dir) + "/" + row.file;
        const std::vector<reference_sprite> reference = reference_sprites(read_file(path));
        const std::map<uint32_t, rgba_image>& pngs = command_line_pngs(path);
        std::vector<uint32_t> sprites;
        for (uint32_t i = 0; i < uint32_t(row.sprite_count); ++i)
            if (host.every_sprite || i == 0) sprites.push_back(i);
        for (const sprite_read& r : host.read(path, sprites)) {
            const std::string what = row.file + "[" + std::to_string(r.sprite) + "], " + r.way;
            const auto png = pngs.find(r.sprite);
            if (png == pngs.end()) {
                EXPECT_NE(r.error, "") << what << ": read, though the command line refuses it";
                continue;
            }
            EXPECT_EQ(r.error, "") << what;
            if (!r.error.empty()) continue;
            if (r.sprite < reference.size() && reference[r.sprite].known) {
                const reference_sprite& e = reference[r.sprite];
                shown_picture want{e.width, e.height, host.kind == host_kind::rgba ? e.shown_rgba : e.rgba};
                for (size_t i = 3; i < want.rgba.size(); i += 4)
                    want.rgba[i] = shown_alpha(host.kind, want.rgba[i]);
                EXPECT_TRUE(shows(want, r.width, r.height, r.rgba)) << what << ", as the format gives it";
                ++known;
            }
            if (host.kind != host_kind::rgba) continue;
            EXPECT_EQ(r.width, png->second.width) << what;
            EXPECT_EQ(r.height, png->second.height) << what;
            EXPECT_TRUE(r.rgba == png->second.pixels) << what << ", as the command line's PNG";
            ++agreed;
        }
    }
    EXPECT_GT(known, 0u);
    EXPECT_TRUE(host.kind != host_kind::rgba || agreed >= 10) << agreed << " sprites agreed";
}

// A picture of 9 x 3 pixels whose red, green and blue are levels of
// `bits` (each as RISC OS widens it), its alpha of `alpha_bits` (0: shown
// or not), a hidden pixel black.
shown_picture picture_of_levels(std::array<uint32_t, 3> bits, uint32_t alpha_bits)
{
    shown_picture p;
    p.width = 9, p.height = 3;
    for (uint32_t i = 0; i < p.width * p.height; ++i) {
        uint8_t alpha = 255;
        if (alpha_bits == 0 && i % 7 == 3) alpha = 0;
        if (alpha_bits != 0) alpha = widened_level(i * 5 % (1u << alpha_bits), alpha_bits);
        const uint8_t shown = alpha != 0;
        for (uint32_t c = 0; c < 3; ++c)
            p.rgba.push_back(uint8_t(shown * widened_level((i * (c + 3) + c) % (1u << bits[c]), bits[c])));
        p.rgba.push_back(alpha);
    }
    return p;
}

struct written_form {
    std::string label;
    std::vector<std::string> options;
    shown_picture picture;
    std::string path; // the sprite file `create` made of it
};

// RISC OS 5's forms as `create` writes them, once for every host.
const std::vector<written_form>& written_forms()
{
    static const std::vector<written_form>* once = [] {
        static TempDir dir;
        auto* forms = new std::vector<written_form>{
            {"5:6:5, one-bit mask", {"--format", "565"}, picture_of_levels({5, 6, 5}, 0), {}},
            {"5:6:5, alpha mask", {"--format", "565", "--alpha"}, picture_of_levels({5, 6, 5}, 8), {}},
            {"4:4:4:4, one-bit mask", {"--format", "4444"}, picture_of_levels({4, 4, 4}, 0), {}},
            {"4:4:4:4, alpha", {"--format", "4444", "--alpha"}, picture_of_levels({4, 4, 4}, 4), {}},
            {"8:8:8:8, alpha", {"--depth", "32", "--alpha"}, picture_of_levels({8, 8, 8}, 8), {}},
        };
        for (size_t k = 0; k < forms->size(); ++k) {
            written_form& f = (*forms)[k];
            const std::string png = dir / ("p" + std::to_string(k) + ".png");
            rgba_bitmap image;
            image.width = f.picture.width, image.height = f.picture.height, image.pixels = f.picture.rgba;
            bytes out;
            const png_sink sink = [&](const void* d, size_t n) {
                out.insert(out.end(), static_cast<const uint8_t*>(d), static_cast<const uint8_t*>(d) + n);
                return true;
            };
            EXPECT_EQ(write_rgba_png(image, sink).message, "") << f.label;
            write_file(png, out);
            f.path = dir / ("p" + std::to_string(k) + ".spr");
            std::vector<std::string> argv = {translate_path, "create"};
            argv.insert(argv.end(), f.options.begin(), f.options.end());
            argv.insert(argv.end(), {f.path, png});
            const run_result made = run(argv);
            EXPECT_EQ(made.exit_code, 0) << f.label << ": " << made.err;
            EXPECT_NE(made.out.find("RISC OS 5"), std::string::npos) << f.label << ": " << made.out;
        }
        return forms;
    }();
    return *once;
}

// What the writer makes in RISC OS 5's forms, every host that makes RGBA
// shows as it was made: each pixel and its alpha, of a picture of levels
// the form holds.
TEST_P(Read, WhatTheWriterMakesInRiscOs5Forms)
{
    const read_host& host = GetParam();
    if (host.kind != host_kind::rgba) GTEST_SKIP() << "the raw stream is the add-on's translation";
    for (const written_form& f : written_forms()) {
        const std::vector<sprite_read> reads = host.read(f.path, {0});
        EXPECT_FALSE(reads.empty()) << f.label;
        for (const sprite_read& r : reads) {
            EXPECT_EQ(r.error, "") << f.label << ", " << r.way;
            if (r.error.empty()) {
                EXPECT_TRUE(shows(f.picture, r.width, r.height, r.rgba)) << f.label << ", " << r.way;
            }
        }
    }
}

std::string name_of(const ::testing::TestParamInfo<read_host>& host)
{
    return host.param.name;
}

INSTANTIATE_TEST_SUITE_P(Hosts, Read, ::testing::ValuesIn(read_hosts()), name_of);

// The committed table is what its recipes make now: remade with
// `make_read_cases tests/read` when a recipe changes.
TEST(ReadTable, FixturesAreWhatTheRecipesMake)
{
    const std::map<std::string, bytes> made = read_table();
    std::set<std::string> committed;
    for (const auto& entry : fs::directory_iterator(read_table_dir()))
        committed.insert(entry.path().filename());
    for (const auto& [name, data] : made) {
        if (committed.count(name) == 0) {
            ADD_FAILURE() << name << " is not in tests/read: run make_read_cases tests/read";
            continue;
        }
        EXPECT_TRUE(read_file(read_table_dir() + "/" + name) == data)
            << name << " is not what its recipe makes: run make_read_cases tests/read";
    }
    for (const std::string& name : committed)
        EXPECT_EQ(made.count(name), 1u) << name << " is made by no recipe";
}

// The table's reckoning of the add-on's own translation, the raw stream,
// against the examples its rules give: the 256 colours of an 8-bit sprite
// without a palette, the widening of palettes of 16 and 64 entries whose
// first is white, and 16-bit white.
TEST(ReadTable, ShowsTheFormatsOwnExamples)
{
    const auto pixel_of = [](const std::string& file, uint32_t at, host_kind kind) {
        for (const table_file& f : table())
            if (fs::path(f.path).filename() == file) {
                const bytes& rgba = f.rows.at(0).shown[size_t(kind)].rgba;
                return std::vector<int>(rgba.begin() + long(at) * 4, rgba.begin() + long(at) * 4 + 3);
            }
        ADD_FAILURE() << "no " << file;
        return std::vector<int>();
    };
    const struct {
        const char* file;
        uint32_t pixel;
        std::vector<int> colour;
    } examples[] = {
        // Mode 28's pixels are their own values, their palette the built one.
        {"mode-28.spr", 0, {0, 0, 0}},
        {"mode-28.spr", 4, {64, 0, 0}},
        {"mode-28.spr", 8, {0, 0, 64}},
        {"mode-28.spr", 16, {128, 0, 0}},
        {"mode-28.spr", 32, {0, 64, 0}},
        {"mode-28.spr", 128, {0, 0, 128}},
        {"mode-28.spr", 254, {224, 224, 224}},
        {"mode-28.spr", 255, {240, 240, 240}},
        {"palette-16.spr", 0, {255, 255, 255}},
        {"palette-16.spr", 16, {255, 63, 127}},
        {"palette-16.spr", 32, {127, 127, 127}},
        {"palette-16.spr", 64, {127, 191, 127}},
        {"palette-16.spr", 128, {127, 63, 255}},
        {"palette-16.spr", 240, {255, 255, 255}},
        {"palette-64.spr", 0, {255, 127, 127}},
        {"palette-64.spr", 64, {255, 255, 127}},
        {"palette-64.spr", 128, {255, 127, 255}},
        {"palette-64.spr", 192, {255, 255, 255}},
        // Row 3 of 32 pixels is grey, level 31 last.
        {"colours-16bpp.spr", 3 * 32 + 31, {248, 248, 248}},
    };
    for (const auto& e : examples)
        EXPECT_EQ(pixel_of(e.file, e.pixel, host_kind::stream), e.colour) << e.file << " pixel " << e.pixel;
}

} // namespace
