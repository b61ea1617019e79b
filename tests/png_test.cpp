// SPDX-License-Identifier: MIT
// The PNG export: each colour space's pixels as PNG samples, streams that
// arrive in pieces, and the streams it refuses.
#include <cstring>

#include <gtest/gtest.h>

#include <DataIO.h>
#include <GraphicsDefs.h>

#include "addon.h"
#include "bitmap_png.h"
#include "decode.h"
#include "png_rows.h"
#include "settings_override.h"
#include "test_support.h"

namespace {

// A bitmap stream of one row holding `pixels`, each `size` bytes little-endian.
bytes one_row(uint32_t space, const std::vector<uint32_t>& pixels, int size)
{
    const uint32_t row_bytes = (uint32_t(pixels.size()) * uint32_t(size) + 3) / 4 * 4;
    bytes row;
    for (uint32_t p : pixels)
        for (int i = 0; i < size; ++i) row.push_back(uint8_t(p >> (8 * i)));
    row.resize(row_bytes, 0xEE);
    return build_bitmap_stream(uint32_t(pixels.size()), 1, row_bytes, space, row);
}

bool encode(const bytes& stream, bytes* png, std::string* error)
{
    const result r = write_png(stream.data(), stream.size(), [&](const void* d, size_t n) {
        png->insert(png->end(), static_cast<const uint8_t*>(d), static_cast<const uint8_t*>(d) + n);
        return true;
    });
    *error = r.message;
    return r.what == outcome::ok;
}

struct pixel_case {
    const char* what;
    uint32_t space;
    int size;
    uint32_t pixel;
    uint8_t r, g, b, a;
};

TEST(Png, PixelsOfEachSpace)
{
    const rgb_color entry_40 = system_colors()->color_list[40];
    const pixel_case cases[] = {
        {"RGB15 white, bit 15 set", B_RGB15, 2, 0xFFFF, 255, 255, 255, 255},
        {"RGB15 5-bit red widened", B_RGB15, 2, 0x8000 | 0x10 << 10, 132, 0, 0, 255},
        {"RGBA15 opaque green", B_RGBA15, 2, 0x1F << 5, 0, 255, 0, 255},
        {"RGBA15 magic is transparent", B_RGBA15, 2, B_TRANSPARENT_MAGIC_RGBA15, 0, 0, 0, 0},
        {"RGB16 6-bit green widened", B_RGB16, 2, 0x20 << 5, 0, 130, 0, 255},
        {"RGB16 blue", B_RGB16, 2, 0x1F, 0, 0, 255, 255},
        {"RGB32 bytes B, G, R", B_RGB32, 4, 0x00123456, 0x12, 0x34, 0x56, 255},
        {"RGBA32 alpha byte 0 is opaque", B_RGBA32, 4, 0x00ABCDEF, 0xAB, 0xCD, 0xEF, 255},
        {"RGBA32 magic is transparent", B_RGBA32, 4, B_TRANSPARENT_MAGIC_RGBA32, 0, 0, 0, 0},
        {"CMAP8 system palette", B_CMAP8, 1, 40, entry_40.red, entry_40.green, entry_40.blue, 255},
        {"CMAP8 magic is transparent", B_CMAP8, 1, B_TRANSPARENT_MAGIC_CMAP8, 0, 0, 0, 0},
    };
    for (const pixel_case& c : cases) {
        bytes png;
        std::string error;
        ASSERT_TRUE(encode(one_row(c.space, {c.pixel, c.pixel, c.pixel}, c.size), &png, &error))
            << c.what << error;
        rgba_image image;
        ASSERT_TRUE(decode_png(png, &image)) << c.what;
        ASSERT_EQ(image.width, 3u);
        const uint8_t* p = image.at(2, 0);
        if (c.a == 0) {
            EXPECT_EQ(p[3], 0) << c.what;
        } else {
            EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{c.r, c.g, c.b, c.a}))
                << c.what;
        }
    }
}

TEST(Png, StreamArrivingInPieces)
{
    // 3 rows of 5 RGB16 pixels (12 bytes a row, 2 of padding).
    bytes pixels;
    for (int i = 0; i < 36; ++i) pixels.push_back(uint8_t(i * 37));
    const bytes stream = build_bitmap_stream(5, 3, 12, B_RGB16, pixels);
    bytes whole;
    std::string error;
    ASSERT_TRUE(encode(stream, &whole, &error)) << error;
    for (size_t piece : {size_t(1), size_t(3), size_t(7), size_t(13), size_t(31), size_t(33)}) {
        bytes png;
        PngStream s([&](const void* d, size_t n) {
            png.insert(png.end(), static_cast<const uint8_t*>(d), static_cast<const uint8_t*>(d) + n);
            return true;
        });
        for (size_t at = 0; at < stream.size(); at += piece)
            ASSERT_EQ(s.Write(stream.data() + at, std::min(piece, stream.size() - at)),
                      ssize_t(std::min(piece, stream.size() - at)));
        ASSERT_EQ(s.Finish().message, "");
        EXPECT_EQ(png, whole) << "pieces of " << piece;
    }
}

TEST(Png, Refusals)
{
    const bytes good = one_row(B_RGB32, {1, 2, 3}, 4);
    auto with = [&](size_t at, uint32_t value) {
        bytes b = good;
        for (size_t i = 0; i < 4; ++i) b[at + i] = uint8_t(value >> (8 * (3 - i)));
        return b;
    };
    uint32_t half;
    const float f = 1.5f;
    std::memcpy(&half, &f, 4);
    const struct {
        bytes stream;
        const char* error;
    } cases[] = {
        {bytes(good.begin(), good.begin() + 20), "shorter than its header"},
        {with(0, 0x54455854), "not a bitmap stream"},
        {with(12, half), "whole number of pixels"},
        {with(24, 99), "colour space 99 cannot be written as PNG"},
        {with(20, 8), "rows are shorter than its width"},
        {with(28, 4), "data size is smaller than its rows"},
        {bytes(good.begin(), good.end() - 1), "truncated"},
    };
    for (const auto& c : cases) {
        bytes png;
        std::string error;
        EXPECT_FALSE(encode(c.stream, &png, &error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

} // namespace

namespace {

TEST(Png, HugeClaimsCostNoMemory)
{
#ifdef UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizer maps far more than any limit allows";
#endif
    // A header claiming rows of 2^31 pixels, and a few bytes of data: the
    // encoder may allocate only as the rows arrive, so it refuses the stream
    // within a few MiB instead of failing to allocate gigabytes.
    const bytes stream =
        read_file(std::string(MIRVANE_SOURCE_DIR) + "/fuzz/regressions/png/huge-row-header-only");
    const int code = run_with_address_limit(64, [&] {
        bytes png;
        std::string error;
        if (encode(stream, &png, &error)) ::_exit(1);
        if (error.find("truncated") == std::string::npos) ::_exit(2);
    });
    EXPECT_EQ(code, 0);
}

// A row wide enough for the word-at-a-time conversion, its pixels all
// different and the transparent value among them, converts each pixel as
// a pixel alone does: B, G, R as R, G, B, and the value clear only where
// the space keys it.
TEST(PngExport, WideRowsConvertEachPixel)
{
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 37; ++i)
        pixels.push_back(i % 5 == 2 ? B_TRANSPARENT_MAGIC_RGBA32 : (0x00030507u * (i + 1)) ^ (i << 24));
    for (const uint32_t space : {uint32_t(B_RGB32), uint32_t(B_RGBA32)}) {
        const bytes stream = one_row(space, pixels, 4);
        rgba_bitmap image;
        ASSERT_EQ(bitmap_to_rgba(stream.data(), stream.size(), &image).message, "");
        ASSERT_EQ(image.width, pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t v = pixels[i];
            const bool clear = space == B_RGBA32 && v == B_TRANSPARENT_MAGIC_RGBA32;
            const std::vector<int> want =
                clear ? std::vector<int>{0, 0, 0, 0}
                      : std::vector<int>{int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF), 255};
            const uint8_t* p = image.pixels.data() + i * 4;
            EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), want)
                << "space " << space << ", pixel " << i;
        }
    }
}

// What the helpers say of a failure is its kind, for the caller to tell
// the user; no caller compares words.
TEST(PngExport, FailuresAreTheirKind)
{
    const bytes whole = one_row(B_RGBA32, {0x11223344, 0x55667788}, 4);
    rgba_bitmap image;
    EXPECT_EQ(bitmap_to_rgba(whole.data(), whole.size(), &image).what, outcome::ok);
    EXPECT_EQ(bitmap_to_rgba(whole.data(), whole.size() - 1, &image).what, outcome::unsupported);
    EXPECT_EQ(bitmap_to_rgba(whole.data(), 10, &image).what, outcome::unsupported);

    PngStream refused([](const void*, size_t) { return true; });
    const bytes junk(40, 0x5A);
    EXPECT_LT(refused.Write(junk.data(), junk.size()), 0);
    EXPECT_EQ(refused.Failure(), outcome::unsupported);

    // A sink that takes nothing is the caller's write failure, not memory.
    ASSERT_EQ(bitmap_to_rgba(whole.data(), whole.size(), &image).what, outcome::ok);
    EXPECT_EQ(write_rgba_png(image, [](const void*, size_t) { return false; }).what, outcome::unsupported);
    EXPECT_EQ(write_rgba_png(image, [](const void*, size_t) { return true; }).what, outcome::ok);
}

// translate_png writes what the command line writes for the same sprite
// in the same space, a one-bit mask as alpha among it; a sink that says
// no is memory that could not be had, as the web's JavaScript says it.
TEST(PngExport, TranslatedAsTheCommandLineWritesIt)
{
    const int32 space = B_RGBA32;
    AddOn translator;
    ASSERT_EQ(load_addon_in_space(addon_path, &space, &translator).message, "");
    TempDir dir;
    const bytes sprite = build_sprite(small_masked_sprite());
    write_file(dir / "in.spr", sprite);
    const run_result cli =
        run({translate_path, "convert", "--space", "rgba32", dir / "in.spr", dir / "out.png"},
            {"XDG_CONFIG_HOME=" + dir.Path()});
    ASSERT_EQ(cli.exit_code, 0) << cli.err;

    bytes png;
    BMemoryIO in(sprite.data(), sprite.size());
    const result r = translate_png(translator, in, "in", no_memory_budget, [&](const void* d, size_t n) {
        png.insert(png.end(), static_cast<const uint8_t*>(d), static_cast<const uint8_t*>(d) + n);
        return true;
    });
    ASSERT_EQ(r.what, outcome::ok) << r.message;
    EXPECT_EQ(png, read_file(dir / "out.png"));

    BMemoryIO again(sprite.data(), sprite.size());
    const result refused =
        translate_png(translator, again, "in", no_memory_budget, [](const void*, size_t) { return false; });
    EXPECT_EQ(refused.what, outcome::no_memory) << refused.message;
}

} // namespace
