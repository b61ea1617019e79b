// SPDX-License-Identifier: MIT
// Pixel conversion and bitmap translation: header bytes, encodings, row
// fill, masks, one-word rows and the failure results.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <gtest/gtest.h>

#include <DataIO.h>
#include <GraphicsDefs.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include "Mirvane.h"
#include "PrefsLoader.h"
#include "test_support.h"

namespace {

const translator_info sprite_info = {SPRITE_FORMAT, 0, B_TRANSLATOR_BITMAP, 0.9f, 0.8f, "", ""};

struct translation {
    status_t status;
    bytes out;
};

translation translate(const bytes& file, int32 space)
{
    prefs.color_space = space;
    BMemoryIO in(file.data(), file.size());
    BMallocIO out;
    translation t;
    t.status = Translate(&in, &sprite_info, nullptr, B_TRANSLATOR_BITMAP, &out);
    const auto* p = static_cast<const unsigned char*>(out.Buffer());
    t.out.assign(p, p + out.BufferLength());
    return t;
}

sprite_recipe one_bit_2x10()
{
    sprite_recipe s;
    s.width_words = 1;
    s.height_lines = 9;
    for (uint32_t i = 0; i < 20; ++i) s.image.push_back(0x80000001u * (i & 1) + i);
    return s;
}

uint32_t pixel(const bytes& stream, uint32_t x, uint32_t y, uint32_t bytespp)
{
    const uint32_t row_bytes = be32_at(stream, 20);
    const size_t at = 32 + size_t(y) * row_bytes + size_t(x) * bytespp;
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytespp; ++i) v |= uint32_t(stream.at(at + i)) << (8 * i);
    return v;
}

uint8_t cmap8_of(int r, int g, int b)
{
    return system_colors()->index_map[((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)];
}

TEST(Translate, ReferenceHeaderBytes)
{
    const translation t = translate(build_sprite(one_bit_2x10()), B_CMAP8);
    ASSERT_EQ(t.status, B_OK);
    ASSERT_EQ(t.out.size(), 672u);
    const unsigned char expected[32] = {0x62, 0x69, 0x74, 0x73, 0, 0,    0,    0, 0,    0,   0,
                                        0,    0x42, 0x7C, 0,    0, 0x41, 0x10, 0, 0,    0,   0,
                                        0,    0x40, 0,    0,    0, 0x04, 0,    0, 0x02, 0x80};
    EXPECT_EQ(bytes(t.out.begin(), t.out.begin() + 32), bytes(expected, expected + 32));
    // Word 0 is 0: white everywhere; word 1 is 0x80000002: bits 1 and 31 set.
    const uint8_t white = cmap8_of(255, 255, 255), black = cmap8_of(0, 0, 0);
    EXPECT_EQ(pixel(t.out, 0, 0, 1), white);
    EXPECT_EQ(pixel(t.out, 33, 0, 1), black);
    EXPECT_EQ(pixel(t.out, 32, 0, 1), white);
    EXPECT_EQ(pixel(t.out, 63, 0, 1), black);
}

struct header_case {
    const char* what;
    sprite_recipe recipe;
    int32 space;
    float right, bottom;
    uint32_t row_bytes, data_size;
};

sprite_recipe four_bit(uint32_t first_bit, uint32_t last_bit)
{
    sprite_recipe s;
    s.mode = 27;
    s.width_words = 1;
    s.height_lines = 2;
    s.first_bit = first_bit;
    s.last_bit = last_bit;
    for (uint32_t i = 0; i < 6; ++i) s.image.push_back(0x76543210u + i * 0x11111111u);
    return s;
}

sprite_recipe seven_pixels()
{
    sprite_recipe s;
    s.mode = 28; // 8 bits: 2 words, last word 3 pixels
    s.width_words = 1;
    s.last_bit = 23;
    return s;
}

TEST(Translate, HeaderAndRowFill)
{
    const header_case cases[] = {
        {"4-bit 14 px, CMAP8 pads to 16", four_bit(4, 27), B_CMAP8, 13, 2, 16, 48},
        {"4-bit 14 px, RGB32", four_bit(4, 27), B_RGB32, 13, 2, 56, 168},
        {"4-bit 14 px, RGB16", four_bit(4, 27), B_RGB16, 13, 2, 28, 84},
        {"7 px, RGB15 pads to 8", seven_pixels(), B_RGB15, 6, 0, 16, 16},
        {"7 px, RGBA15 pads to 8", seven_pixels(), B_RGBA15, 6, 0, 16, 16},
        {"7 px, CMAP8 pads to 8", seven_pixels(), B_CMAP8, 6, 0, 8, 8},
        {"7 px, RGBA32", seven_pixels(), B_RGBA32, 6, 0, 28, 28},
        {"unknown space 99: 8-bit rows", seven_pixels(), 99, 6, 0, 8, 8},
        {"negative space", seven_pixels(), -1, 6, 0, 8, 8},
    };
    for (const header_case& c : cases) {
        const translation t = translate(build_sprite(c.recipe), c.space);
        ASSERT_EQ(t.status, B_OK) << c.what;
        EXPECT_EQ(be32_at(t.out, 0), B_TRANSLATOR_BITMAP) << c.what;
        EXPECT_EQ(be_float_at(t.out, 4), 0.0f) << c.what;
        EXPECT_EQ(be_float_at(t.out, 8), 0.0f) << c.what;
        EXPECT_EQ(be_float_at(t.out, 12), c.right) << c.what;
        EXPECT_EQ(be_float_at(t.out, 16), c.bottom) << c.what;
        EXPECT_EQ(be32_at(t.out, 20), c.row_bytes) << c.what;
        EXPECT_EQ(be32_at(t.out, 24), uint32_t(c.space)) << c.what;
        EXPECT_EQ(be32_at(t.out, 28), c.data_size) << c.what;
        EXPECT_EQ(t.out.size(), 32 + c.data_size) << c.what;
    }
}

TEST(Translate, PixelsOfEachRow)
{
    // 4 bits, first_bit 4, last_bit 27: word 0 gives pixels 1-7, word 1
    // pixels 0-6, then fill from palette entry 0 (white).
    const sprite_recipe recipe = four_bit(4, 27);
    const translation t = translate(build_sprite(recipe), B_RGB32);
    ASSERT_EQ(t.status, B_OK);
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 14; ++x) {
            const uint32_t word = recipe.image[y * 2 + (x < 7 ? 0 : 1)];
            const uint32_t index = (word >> ((x < 7 ? x + 1 : x - 7) * 4)) & 15;
            const rgb_triple c = def_pal_4bpp[index];
            EXPECT_EQ(pixel(t.out, x, y, 4), uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue)
                << x << "," << y;
        }
    }
    const translation c8 = translate(build_sprite(recipe), B_CMAP8);
    EXPECT_EQ(pixel(c8.out, 14, 1, 1), cmap8_of(255, 255, 255));
    EXPECT_EQ(pixel(c8.out, 15, 1, 1), cmap8_of(255, 255, 255));

    // last_bit 29: W = 16 but the last word gives 7 pixels, so one fill.
    sprite_recipe odd = four_bit(0, 29);
    for (uint32_t& w : odd.image) w = 0x77777777; // entry 7: black
    const translation o = translate(build_sprite(odd), B_RGB32);
    ASSERT_EQ(o.status, B_OK);
    EXPECT_EQ(be32_at(o.out, 20), 64u);
    EXPECT_EQ(pixel(o.out, 14, 0, 4), 0u);
    EXPECT_EQ(pixel(o.out, 15, 0, 4), 0xFFFFFFu) << "fill from entry 0, white";
}

TEST(Translate, FirstBitNotAMultipleOfTheDepth)
{
    // 4 bits from bit 6: pixels straddle nibbles; the first word's last
    // pixel is cut at bit 31.
    sprite_recipe s = four_bit(6, 31);
    s.height_lines = 0;
    s.image = {0xF0000040u, 0x00000003u};
    const translation t = translate(build_sprite(s), B_RGBA32);
    ASSERT_EQ(t.status, B_OK);
    ASSERT_EQ(be_float_at(t.out, 12), 14.0f); // W = 16 - 1 - 0
    auto entry = [](uint32_t i) {
        const rgb_triple c = def_pal_4bpp[i];
        return uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
    };
    EXPECT_EQ(pixel(t.out, 0, 0, 4), entry(1)); // bits 6-9 of 0x40
    EXPECT_EQ(pixel(t.out, 6, 0, 4), entry(3)); // bits 30-31: 0b11
    EXPECT_EQ(pixel(t.out, 7, 0, 4), entry(3)); // word 1, bits 0-3
}

TEST(Translate, OneWordRows)
{
    // 1 bit, one word, bits 6-31: 26 pixels then fill to 28 in CMAP8.
    sprite_recipe s;
    s.first_bit = 6;
    s.height_lines = 1;
    s.image = {0x00000040u, 0x80000000u};
    const translation t = translate(build_sprite(s), B_CMAP8);
    ASSERT_EQ(t.status, B_OK);
    EXPECT_EQ(be32_at(t.out, 20), 28u);
    const uint8_t white = cmap8_of(255, 255, 255), black = cmap8_of(0, 0, 0);
    EXPECT_EQ(pixel(t.out, 0, 0, 1), black);
    for (uint32_t x = 1; x < 28; ++x) EXPECT_EQ(pixel(t.out, x, 0, 1), white) << x;
    EXPECT_EQ(pixel(t.out, 25, 1, 1), black);
    EXPECT_EQ(pixel(t.out, 24, 1, 1), white);

    // 8 bits, bits 8-15 only: one pixel, then fill.
    sprite_recipe one;
    one.mode = new_mode(4);
    one.first_bit = 8;
    one.last_bit = 15;
    one.image = {0x0000AB00u};
    const translation o = translate(build_sprite(one), B_RGB32);
    ASSERT_EQ(o.status, B_OK);
    EXPECT_EQ(be32_at(o.out, 28), 4u);
    spr_hdr h;
    sprite_state st;
    const bytes file = build_sprite(one);
    BMemoryIO in(file.data(), file.size());
    ASSERT_TRUE(read_header(&in, &h, &st));
    const rgb_triple c = st.pal[0xAB];
    EXPECT_EQ(pixel(o.out, 0, 0, 4), uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
}

struct encoding_case {
    const char* what;
    uint32_t mode;
    uint32_t value;
    int32 space;
    bool transparent;
    uint32_t expected;
};

TEST(WriteBitmap, Encodings)
{
    const uint32_t white15 = 0x7FFF;
    const encoding_case cases[] = {
        {"16-bit 0x7FFF in RGB32", new_mode(5), 0x7FFF, B_RGB32, false, 0x00F8F8F8},
        {"32-bit 0x123456 in RGB16", new_mode(6), 0x00123456, B_RGB16, false, 0x51A2},
        {"32-bit red in RGB15", new_mode(6), 0x0000FF, B_RGB15, false, 0x8000 | 0x7C00},
        {"32-bit blue in RGBA15", new_mode(6), 0xFF0000, B_RGBA15, false, 0x001F},
        {"32-bit in RGBA32 has alpha byte 0", new_mode(6), 0xFF102030, B_RGBA32, false, 0x00302010},
        {"white entry in RGB15", 0, 0, B_RGB15, false, 0x8000 | white15},
        {"white entry in RGBA15", 0, 0, B_RGBA15, false, white15},
        {"black entry in CMAP8", 0, 1, B_CMAP8, false, cmap8_of(0, 0, 0)},
        {"transparent in CMAP8", 0, 1, B_CMAP8, true, B_TRANSPARENT_MAGIC_CMAP8},
        {"transparent in RGBA15", 0, 1, B_RGBA15, true, B_TRANSPARENT_MAGIC_RGBA15},
        {"transparent in RGBA32", 0, 1, B_RGBA32, true, B_TRANSPARENT_MAGIC_RGBA32},
        {"flag ignored in RGB15", 0, 1, B_RGB15, true, 0x8000},
        {"flag ignored in RGB16", 0, 0, B_RGB16, true, 0xFFFF},
        {"flag ignored in RGB32", 0, 1, B_RGB32, true, 0},
        {"unknown space writes 0", 0, 0, 99, false, 0},
    };
    for (const encoding_case& c : cases) {
        sprite_recipe s;
        s.mode = c.mode;
        const bytes file = build_sprite(s);
        BMemoryIO in(file.data(), file.size());
        spr_hdr h;
        sprite_state st;
        ASSERT_TRUE(read_header(&in, &h, &st));
        translation_state t;
        prepare_translation(&t, &st, c.space);
        unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        write_bitmap(t, out, c.value, c.transparent);
        uint32_t got = 0;
        for (uint32_t i = 0; i < t.output_bytespp; ++i) got |= uint32_t(out[i]) << (8 * i);
        EXPECT_EQ(got, c.expected) << c.what;
        for (uint32_t i = t.output_bytespp; i < 4; ++i)
            EXPECT_EQ(out[i], 0xEE) << c.what << ": wrote too much";
    }
}

TEST(WriteBitmap, Every15BitColourRoundTrips)
{
    sprite_recipe s;
    s.mode = new_mode(5);
    const bytes file = build_sprite(s);
    BMemoryIO in(file.data(), file.size());
    spr_hdr h;
    sprite_state st;
    ASSERT_TRUE(read_header(&in, &h, &st));
    translation_state rgb15, rgba15, rgb16;
    prepare_translation(&rgb15, &st, B_RGB15);
    prepare_translation(&rgba15, &st, B_RGBA15);
    prepare_translation(&rgb16, &st, B_RGB16);
    for (uint32_t v = 0; v < 0x8000; ++v) {
        // Sprite pixels hold red in the low bits; the outputs, in the high.
        const uint32_t r = v & 31, g = (v >> 5) & 31, b = (v >> 10) & 31;
        unsigned char out[2];
        write_bitmap(rgb15, out, v, false);
        ASSERT_EQ(uint32_t(out[0] | out[1] << 8), 0x8000 | r << 10 | g << 5 | b) << v;
        write_bitmap(rgba15, out, v, false);
        ASSERT_EQ(uint32_t(out[0] | out[1] << 8), r << 10 | g << 5 | b) << v;
        write_bitmap(rgb16, out, v, false);
        ASSERT_EQ(uint32_t(out[0] | out[1] << 8), r << 11 | g << 6 | b) << v;
    }
}

TEST(Translate, MasksInEachSpace)
{
    // 8 bits, 4 pixels: mask pixels 0 and 2 are off.
    sprite_recipe s;
    s.mode = new_mode(4);
    palette_entry(&s.palette, 10, 20, 30);
    for (int i = 1; i < 256; ++i) palette_entry(&s.palette, 200, 100, 50);
    s.image = {0x01010101};
    s.mask = {0xFF00FF00};
    const struct {
        int32 space;
        uint32_t bytespp, off, on;
    } cases[] = {
        {B_CMAP8, 1, B_TRANSPARENT_MAGIC_CMAP8, cmap8_of(200, 100, 50)},
        {B_RGBA15, 2, B_TRANSPARENT_MAGIC_RGBA15, (200u >> 3) << 10 | (100u >> 3) << 5 | 50u >> 3},
        {B_RGBA32, 4, B_TRANSPARENT_MAGIC_RGBA32, 0xC86432},
        // Without transparency: the colour of value 0, palette entry 0.
        {B_RGB15, 2, 0x8000 | 1u << 10 | 2u << 5 | 3u,
         0x8000 | (200u >> 3) << 10 | (100u >> 3) << 5 | 50u >> 3},
        {B_RGB16, 2, 1u << 11 | 5u << 5 | 3u, (200u >> 3) << 11 | (100u >> 2) << 5 | 50u >> 3},
        {B_RGB32, 4, 0x0A141E, 0xC86432},
    };
    for (const auto& c : cases) {
        const translation t = translate(build_sprite(s), c.space);
        ASSERT_EQ(t.status, B_OK);
        EXPECT_EQ(pixel(t.out, 0, 0, c.bytespp), c.off) << c.space;
        EXPECT_EQ(pixel(t.out, 1, 0, c.bytespp), c.on) << c.space;
        EXPECT_EQ(pixel(t.out, 2, 0, c.bytespp), c.off) << c.space;
        EXPECT_EQ(pixel(t.out, 3, 0, c.bytespp), c.on) << c.space;
    }
    // 16- and 32-bit sprites: masked pixels are black where there is no
    // transparency.
    sprite_recipe deep;
    deep.mode = new_mode(6);
    deep.image = {0x00FFFFFF};
    deep.mask = {0};
    EXPECT_EQ(pixel(translate(build_sprite(deep), B_RGB32).out, 0, 0, 4), 0u);
    EXPECT_EQ(pixel(translate(build_sprite(deep), B_RGBA32).out, 0, 0, 4), B_TRANSPARENT_MAGIC_RGBA32);
}

// A stream that takes at most `limit` bytes in all.
class LimitedIO : public BMallocIO {
  public:
    explicit LimitedIO(size_t limit) : fLimit(limit) {}
    ssize_t WriteAt(off_t64 position, const void* buffer, size_t size) override
    {
        if (size_t(position) >= fLimit) return 0;
        return BMallocIO::WriteAt(position, buffer, std::min(size, fLimit - size_t(position)));
    }

  private:
    size_t fLimit;
};

TEST(Translate, ShortWritesAreErrors)
{
    const bytes file = build_sprite(one_bit_2x10());
    prefs.color_space = B_CMAP8;
    for (size_t limit : {size_t(0), size_t(10), size_t(31), size_t(32), size_t(100), size_t(671)}) {
        BMemoryIO in(file.data(), file.size());
        LimitedIO out(limit);
        EXPECT_EQ(Translate(&in, &sprite_info, nullptr, 0, &out), B_ERROR) << limit;
        EXPECT_LE(out.BufferLength(), limit);
    }
}

TEST(Translate, RefusalsWriteNothing)
{
    const bytes good = build_sprite(one_bit_2x10());
    translator_info other = sprite_info;
    other.type = B_TRANSLATOR_BITMAP;
    bytes truncated = good;
    truncated.resize(good.size() - 1);
    sprite_recipe mask_short = one_bit_2x10();
    mask_short.mask.assign(20, 0xFFFFFFFF);
    bytes masked = build_sprite(mask_short);
    masked.resize(masked.size() - 4);
    // A small file that claims a sprite of 30000 x 30000 32-bit pixels.
    sprite_recipe huge;
    huge.mode = new_mode(6);
    huge.width_words = 29999;
    huge.height_lines = 29999;
    huge.image = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    huge.next_offset = 44 + 30000u * 30000u * 4u;
    const bytes huge_file = build_sprite(huge);
    ASSERT_LT(huge_file.size(), 100u);

    const struct {
        const char* what;
        const bytes* file;
        const translator_info* info;
        uint32_t out_type;
    } cases[] = {
        {"output type TEXT", &good, &sprite_info, 0x54455854},
        {"input type not SPRI", &good, &other, B_TRANSLATOR_BITMAP},
        {"no info", &good, nullptr, B_TRANSLATOR_BITMAP},
        {"image one byte short", &truncated, &sprite_info, B_TRANSLATOR_BITMAP},
        {"mask one word short", &masked, &sprite_info, B_TRANSLATOR_BITMAP},
        {"huge claimed size", &huge_file, &sprite_info, B_TRANSLATOR_BITMAP},
    };
    for (const auto& c : cases) {
        BMemoryIO in(c.file->data(), c.file->size());
        BMallocIO out;
        EXPECT_EQ(Translate(&in, c.info, nullptr, c.out_type, &out), B_NO_TRANSLATOR) << c.what;
        EXPECT_EQ(out.BufferLength(), 0u) << c.what;
    }
}

TEST(Translate, ShortPaletteIsRefused)
{
    // Identify takes a palette cut short as black; Translate refuses it,
    // since the data the sprite needs is not all there.
    sprite_recipe s;
    s.mode = 27;
    for (int i = 0; i < 16; ++i) palette_entry(&s.palette, 1, 2, 3);
    bytes file = build_sprite(s);
    file.resize(60);
    BMemoryIO in(file.data(), file.size());
    translator_info info;
    EXPECT_EQ(Identify(&in, nullptr, nullptr, &info, 0), B_OK);
    EXPECT_EQ(translate(file, B_RGB32).status, B_NO_TRANSLATOR);
}

TEST(Translate, OutputTypeZeroMeansBits)
{
    const bytes file = build_sprite(one_bit_2x10());
    prefs.color_space = B_CMAP8;
    BMemoryIO in(file.data(), file.size());
    BMallocIO out;
    EXPECT_EQ(Translate(&in, &sprite_info, nullptr, 0, &out), B_OK);
    EXPECT_EQ(out.BufferLength(), 672u);
}

// Large buffers come back from the calls before, as they left them: no
// byte of what a reused image, mask or output buffer held may show through.
// Each sprite, large enough to be read in bands, is translated after one
// made of zero words and after one made of all-ones words, which leave
// different bytes in their buffers, and must come out the same both times.
// Those two have the sprite's rows and columns of words swapped: buffers of
// its sizes, but bands, rows and row ends elsewhere, so that bytes a walk
// of the sprite's shape would leave alone are theirs. The sprites' buffer
// sizes are this test's own, so that the buffers each translation is given
// are those of the one just before.
TEST(Translate, ReusedBuffersShowNothingOfTheCallBefore)
{
    sprite_recipe four_bit; // 1510 x 800, rows filled to 1512 in 8-bit pixels
    four_bit.mode = new_mode(3);
    four_bit.width_words = 188;
    four_bit.height_lines = 799;
    four_bit.first_bit = 4;
    four_bit.last_bit = 27;
    sprite_recipe thirty_two_bit; // 1300 x 820
    thirty_two_bit.mode = new_mode(6);
    thirty_two_bit.width_words = 1299;
    thirty_two_bit.height_lines = 819;
    // Where the mask is off the image's words do not show, so a sprite
    // without one too: 1400 x 800.
    sprite_recipe unmasked;
    unmasked.mode = new_mode(6);
    unmasked.width_words = 1399;
    unmasked.height_lines = 799;
    for (sprite_recipe* s : {&four_bit, &thirty_two_bit, &unmasked}) {
        const uint32_t words = words_of(*s);
        uint32_t seed = 12345;
        for (uint32_t i = 0; i < words; ++i) {
            seed = seed * 1103515245u + 12345u;
            s->image.push_back(seed);
            // Runs of opaque and transparent pixels, as masks have.
            if (s != &unmasked)
                s->mask.push_back((i / 7) % 3 == 0 ? 0 : (i / 5) % 2 ? 0xFFFFFFFF : seed ^ (seed >> 7));
        }
    }
    const struct {
        const char* name;
        const sprite_recipe* sprite;
        int32 space;
    } cases[] = {
        {"4-bit", &four_bit, B_CMAP8},           {"4-bit", &four_bit, B_RGBA32},
        {"32-bit", &thirty_two_bit, B_RGBA32},   {"32-bit unmasked", &unmasked, B_RGB16},
        {"32-bit unmasked", &unmasked, B_CMAP8},
    };
    for (const auto& c : cases) {
        const bytes file = build_sprite(*c.sprite);
        translation after[2];
        for (int fill = 0; fill < 2; ++fill) {
            sprite_recipe before = *c.sprite;
            std::swap(before.width_words, before.height_lines);
            before.first_bit = 0;
            before.last_bit = 31;
            const uint32_t word = fill == 0 ? 0 : 0xFFFFFFFF;
            before.image.assign(before.image.size(), word);
            before.mask.assign(before.mask.size(), word);
            ASSERT_EQ(translate(build_sprite(before), c.space).status, B_OK) << c.name << " in " << c.space;
            after[fill] = translate(file, c.space);
            ASSERT_EQ(after[fill].status, B_OK) << c.name << " in " << c.space;
        }
        EXPECT_TRUE(after[0].out == after[1].out) << c.name << " in " << c.space;
    }
}

} // namespace

// The whole output stream of three small sprites in every colour space,
// against bytes committed in tests/expected/streams.txt: a processor of
// another byte order cannot pass by agreeing with itself.
// MIRVANE_WRITE_EXPECTED=1 writes the file afresh instead.
TEST(Translate, StreamsMatchTheCommittedBytes)
{
    sprite_recipe four_bit; // 5 x 2 pixels, own palette, mask
    four_bit.mode = 12;
    four_bit.last_bit = 19;
    four_bit.height_lines = 1;
    for (int i = 0; i < 16; ++i)
        palette_entry(&four_bit.palette, uint8_t(i * 17), uint8_t(255 - i * 13), uint8_t(i * 5));
    four_bit.image = {0x76543210, 0xFEDCBA98};
    four_bit.mask = {0x000F0FF0, 0xFFFF00FF};
    sprite_recipe sixteen_bit; // 3 x 1 pixels, no mask
    sixteen_bit.mode = new_mode(5);
    sixteen_bit.width_words = 1;
    sixteen_bit.last_bit = 15;
    sixteen_bit.image = {0x7C1F03E0, 0x00012345};
    sprite_recipe thirty_two_bit; // 2 x 2 pixels, mask
    thirty_two_bit.mode = new_mode(6);
    thirty_two_bit.width_words = 1;
    thirty_two_bit.height_lines = 1;
    thirty_two_bit.image = {0x00123456, 0x00FEDCBA, 0x0080FF01, 0x00000000};
    thirty_two_bit.mask = {0, 0xFFFFFFFF, 0xFFFFFFFF, 0};
    const std::pair<const char*, const sprite_recipe*> sprites[] = {
        {"4-bit", &four_bit}, {"16-bit", &sixteen_bit}, {"32-bit", &thirty_two_bit}};
    const int32 spaces[] = {B_RGB32, B_RGBA32, B_RGB16, B_RGB15, B_RGBA15, B_CMAP8};

    std::string got;
    for (const auto& [name, recipe] : sprites) {
        for (int32 space : spaces) {
            const translation t = translate(build_sprite(*recipe), space);
            ASSERT_EQ(t.status, B_OK) << name << " in " << space;
            char line[64];
            std::snprintf(line, sizeof line, "%s %d ", name, int(space));
            got += line;
            for (unsigned char c : t.out) {
                std::snprintf(line, sizeof line, "%02x", c);
                got += line;
            }
            got += '\n';
        }
    }
    const std::string path = std::string(MIRVANE_SOURCE_DIR) + "/tests/expected/streams.txt";
    if (std::getenv("MIRVANE_WRITE_EXPECTED")) {
        write_file(path, bytes(got.begin(), got.end()));
        GTEST_SKIP() << "wrote " << path;
    }
    const bytes expected = read_file(path);
    ASSERT_FALSE(expected.empty()) << path;
    EXPECT_EQ(got, std::string(expected.begin(), expected.end()));
}
