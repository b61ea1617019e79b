// SPDX-License-Identifier: MIT
// The shared collection of real sprite files: each identified as its
// manifest says, and each accepted one converted in every colour space.
#include <filesystem>

#include <gtest/gtest.h>

#include <DataIO.h>
#include <File.h>
#include <GraphicsDefs.h>
#include <TranslatorFormats.h>

#include "addon.h"
#include "bitmap_png.h"
#include "convert.h"
#include "test_support.h"

namespace {

// Runs the add-on over shared sprite files and checks its answers against the manifest, against
// the sizes it reports itself and against pixels worked out by hand. Each test goes through Load,
// which saves a colour space in a temporary settings directory and then loads the add-on, so
// settings come first, then loading, then identify or convert. Tests that go through several
// spaces call Unload before the next Load. PNG output is decoded again, so the pixel checks see a
// colour after its trip through the chosen space.
const int32 all_spaces[] = {B_CMAP8, B_RGB15, B_RGBA15, B_RGB16, B_RGB32, B_RGBA32};

class RealSprites : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so a machine without the files
        // reports skips and not failures.
        if (!have_real_sprites()) GTEST_SKIP() << "no shared sprites at " << sprites_dir;
        ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    }
    // Loads the add-on with a saved colour space.
    void Load(int32 space)
    {
        const std::string text = "color_space = " + std::to_string(space) + "\n";
        write_file(config / "Mirvane_Settings", bytes(text.begin(), text.end()));
        // ASSERT_EQ leaves the function with a bare return, so Load has to return void. An empty
        // message means the add-on loaded.
        ASSERT_EQ(load_addon(addon_path, &translator).message, "");
    }
    // Members are destroyed in reverse order, so the add-on goes before the directories with its
    // settings and output.
    TempDir config, out;
    AddOn translator;
};

TEST_F(RealSprites, IdentifiedAsTheManifestSays)
{
    Load(B_CMAP8);
    const std::vector<manifest_row> rows = read_manifest();
    // With an empty manifest the loop below would check nothing and the test would pass.
    ASSERT_GE(rows.size(), 20u);
    for (const manifest_row& row : rows) {
        BFile file((std::string(sprites_dir) + "/" + row.file).c_str(), B_READ_ONLY);
        ASSERT_EQ(file.InitCheck(), B_OK) << row.file;
        translator_info info;
        const status_t status = translator.identify(&file, nullptr, nullptr, &info, 0);
        // Compares two yes-or-no answers, so a file accepted against the manifest fails just as
        // one refused against it.
        EXPECT_EQ(status == B_OK, row.reader == "accept") << row.file << ": " << row.reader;
        if (status != B_OK) {
            // Another error, such as a failed read, would also differ from B_OK and must not pass
            // for a refusal.
            EXPECT_EQ(status, B_NO_TRANSLATOR);
        }
    }
}

TEST_F(RealSprites, EveryAcceptedFileInEverySpace)
{
    for (int32 space : all_spaces) {
        Load(space);
        for (const manifest_row& row : read_manifest()) {
            if (row.reader != "accept") continue;
            const std::string in = std::string(sprites_dir) + "/" + row.file;
            BFile file(in.c_str(), B_READ_ONLY);
            translator_info info;
            ASSERT_EQ(translator.identify(&file, nullptr, nullptr, &info, 0), B_OK);
            unsigned w = 0, h = 0;
            // The expected size is read from identify's text: "RiscOSSprite 64x4 1bpp" gives w 64
            // and h 4. sscanf returns how many fields it filled, so 2 means both are set before
            // they are compared below.
            ASSERT_EQ(std::sscanf(info.name, "RiscOSSprite %ux%u", &w, &h), 2) << info.name;

            const result raw = convert_file(translator, in, out / "x.bits", out_format::bits);
            ASSERT_EQ(raw.what, outcome::ok) << raw.message;
            const bytes stream = read_file(out / "x.bits");
            bitmap_header header;
            ASSERT_EQ(parse_bitmap_stream(stream.data(), stream.size(), &header).message, "");
            EXPECT_EQ(header.width, w) << row.file;
            EXPECT_EQ(header.height, h) << row.file;
            EXPECT_EQ(header.space, uint32_t(space));
            // Rows end on a four-byte boundary: 33 pixels in B_RGB16 take 66 bytes, which would
            // fail here, while 68 with padding would pass.
            EXPECT_EQ(header.row_bytes % 4, 0u);
            // The stream is a 32-byte header, then the pixel data, with nothing after it.
            EXPECT_EQ(stream.size(), 32u + header.data_size) << row.file;
            EXPECT_EQ(header.data_size, header.row_bytes * h);

            // Only the size of the PNG is compared here; colours are left to KnownPixels.
            const result png = convert_file(translator, in, out / "x.png", out_format::png);
            ASSERT_EQ(png.what, outcome::ok) << png.message;
            rgba_image image;
            ASSERT_TRUE(decode_png(read_file(out / "x.png"), &image)) << row.file;
            EXPECT_EQ(image.width, w);
            EXPECT_EQ(image.height, h);
        }
        translator.Unload();
    }
}

// The colour is the one expected after conversion to the space, so one pixel of a file can have
// different values in two rows.
struct known_pixel {
    const char* file;
    int32 space;
    uint32_t x, y;
    uint8_t r, g, b, a;
};

TEST_F(RealSprites, KnownPixels)
{
    // Worked out from the files' bytes: a 16-bit sprite of pure red (0x001F,
    // red in the low bits, which RISC OS shows as full red), a 32-bit one whose first word is 0x00DDDDDD, and
    // a 1-bit one whose palette is black, white and whose first image word
    // 0xB5A5AD2B has bits 0 and 1 set, bit 2 clear.
    const known_pixel cases[] = {
        {"type5_16bpp_nopal_nomask_librosprite-test-16bpp.spr", B_RGB32, 0, 0, 255, 0, 0, 255},
        {"type5_16bpp_nopal_nomask_librosprite-test-16bpp.spr", B_RGB16, 5, 5, 255, 0, 0, 255},
        {"type6_32bpp_nopal_nomask_riscos5-paint-test-nut16m.spr", B_RGB32, 0, 0, 221, 221, 221, 255},
        {"type6_32bpp_nopal_nomask_riscos5-paint-test-nut16m.spr", B_RGB15, 0, 0, 222, 222, 222, 255},
        {"mode0_1bpp_pal2_nomask_lb4_riscos5-fonted-test-scansprite.spr", B_RGBA32, 0, 0, 255, 255, 255, 255},
        {"mode0_1bpp_pal2_nomask_lb4_riscos5-fonted-test-scansprite.spr", B_RGBA32, 2, 0, 0, 0, 0, 255},
        {"mode0_1bpp_pal2_nomask_lb4_riscos5-fonted-test-scansprite.spr", B_CMAP8, 1, 0, 255, 255, 255, 255},
    };
    // The B_RGB15 row expects 222 where the file holds 221: five bits keep 221 >> 3 = 27, and
    // widening that again gives 27 << 3 | 27 >> 2 = 216 + 6 = 222. In the 1-bit sprite pixel x is
    // bit x of the word, lowest bit leftmost, so x 0 and 1 are white and x 2 is black.
    for (const known_pixel& c : cases) {
        Load(c.space);
        const result r =
            convert_file(translator, std::string(sprites_dir) + "/" + c.file, out / "k.png", out_format::png);
        ASSERT_EQ(r.what, outcome::ok) << r.message;
        rgba_image image;
        ASSERT_TRUE(decode_png(read_file(out / "k.png"), &image));
        const uint8_t* p = image.at(c.x, c.y);
        // Vectors of int compare the four channels at once and print them as numbers, where
        // uint8_t would print as characters.
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{c.r, c.g, c.b, c.a}))
            << c.file << " in " << c.space << " at " << c.x << "," << c.y;
        translator.Unload();
    }
}

TEST_F(RealSprites, MaskedIconHasTransparentCorners)
{
    // NetSurf's round icon: its corners are masked out.
    Load(B_RGBA32);
    const result r = convert_file(
        translator, std::string(sprites_dir) + "/mode21_8bpp_pal256_mask_lb15_netsurf-5sprites22.spr",
        out / "n.png", out_format::png);
    ASSERT_EQ(r.what, outcome::ok) << r.message;
    rgba_image image;
    ASSERT_TRUE(decode_png(read_file(out / "n.png"), &image));
    // Alpha is the fourth byte of a pixel. Two corners and the middle are checked, so an image
    // that came out wholly opaque or wholly transparent fails.
    EXPECT_EQ(image.at(0, 0)[3], 0);
    EXPECT_EQ(image.at(33, 33)[3], 0);
    EXPECT_EQ(image.at(17, 17)[3], 255);
}

} // namespace
