// SPDX-License-Identifier: MIT
// The translation against a plain reference walk: the steps written out
// directly, one pixel at a time, on many random sprites in every colour
// space.
#include <random>

#include <gtest/gtest.h>

#include <DataIO.h>
#include <GraphicsDefs.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include "Mirvane.h"
#include "PrefsLoader.h"
#include "VectorWalk.h"
#include "test_support.h"

namespace {

// Builds sprites in memory, runs them through Translate, and compares the pixels after the 32-byte
// header with those of a slow walk that handles one pixel at a time. The walk takes image and mask
// words from the recipe, but width, depth and palette from the sprite_state that read_header
// fills, so header parsing is common to both sides. Two pieces of global state steer the code
// under test: prefs.color_space, set before each Translate, and the vector switch, set by the
// fixture around each test.
const int32 spaces[] = {B_CMAP8, B_RGB15, B_RGBA15, B_RGB16, B_RGB32, B_RGBA32, 99};

// One pixel as the encoding table gives it.
void reference_pixel(const sprite_state& s, int32 space, uint32_t value, bool transparent, bytes* out)
{
    uint32_t r, g, b;
    if (s.bpp == 16) {
        // Red sits in the lowest five bits. The shift leaves the low three bits zero, so full red
        // 0x1F becomes 248 and not 255.
        r = (value & 0x1F) << 3, g = ((value >> 5) & 0x1F) << 3, b = ((value >> 10) & 0x1F) << 3;
    } else if (s.bpp == 32) {
        r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
    } else {
        r = s.pal[value].red, g = s.pal[value].green, b = s.pal[value].blue;
    }
    // Five bits a channel with red on top: (248, 0, 0) gives 31 << 10 = 0x7C00.
    const uint32_t c15 = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    // Writes the low n bytes of v, lowest first, so 0x7C00 in two bytes goes out as 00 7C.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out->push_back(uint8_t(v >> (8 * i)));
    };
    switch (space) {
    case B_CMAP8:
        // A transparent pixel takes the magic index and never reaches the colour map, which is
        // indexed by the 15-bit colour.
        put(transparent ? B_TRANSPARENT_MAGIC_CMAP8 : system_colors()->index_map[c15], 1);
        break;
    case B_RGB15:
        // This space has no transparent value, so the flag is ignored and a masked pixel gets the
        // colour of value 0. The top bit is set here but left clear for opaque B_RGBA15 pixels.
        put(c15 | 0x8000, 2);
        break;
    case B_RGBA15:
        put(transparent ? B_TRANSPARENT_MAGIC_RGBA15 : c15, 2);
        break;
    case B_RGB16:
        put(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3), 2);
        break;
    case B_RGB32:
        put((r << 16) | (g << 8) | b, 4);
        break;
    case B_RGBA32:
        put(transparent ? B_TRANSPARENT_MAGIC_RGBA32 : (r << 16) | (g << 8) | b, 4);
        break;
    default:
        // An unknown space such as 99 gives one zero byte a pixel, which matches the 8-bit row
        // padding chosen in reference_walk.
        put(0, 1);
        break;
    }
}

// The pixel data, walked a pixel at a time from the sprite's record.
bytes reference_walk(const sprite_recipe& recipe, const sprite_state& s, int32 space)
{
    // A depth of 32 needs its own mask, because shifting a 32-bit value by 32 is undefined.
    const uint32_t bpp = s.bpp, pword = 32 / bpp, pmask = bpp == 32 ? 0xFFFFFFFF : (1u << bpp) - 1;
    const uint32_t obpp = space == B_RGB32 || space == B_RGBA32   ? 32
                          : space == B_RGB16                      ? 16
                          : space == B_RGB15 || space == B_RGBA15 ? 15
                                                                  : 8;
    // Rounds the row up to a multiple of four bytes, counted in pixels. A width of 5 becomes 8
    // pixels at one byte each, 6 at two bytes, and stays 5 at four bytes.
    const uint32_t row_pixels = obpp == 8    ? (s.width + 3) / 4 * 4
                                : obpp == 32 ? s.width
                                             : (s.width + 1) / 2 * 2;
    bytes out;
    size_t k = 0;
    // Image and mask share the index k and the shift, so the mask has the same layout and depth as
    // the image. A mask field of zero means transparent, and the image value is then replaced by
    // 0, which shows in the spaces without a transparent value.
    auto emit = [&](uint32_t shift) {
        const uint32_t v = (recipe.image[k] >> shift) & pmask;
        if (!recipe.mask.empty() && ((recipe.mask[k] >> shift) & pmask) == 0)
            reference_pixel(s, space, 0, true, &out);
        else
            reference_pixel(s, space, v, false, &out);
    };
    // height_lines and width_words both hold the count less one, hence the inclusive bound here
    // and the separate case for zero below.
    for (uint32_t row = 0; row <= recipe.height_lines; ++row) {
        uint32_t n = 0;
        if (recipe.width_words == 0) {
            for (uint32_t i = 0; i < s.width; ++i, ++n) emit(recipe.first_bit + i * bpp);
            ++k;
        } else {
            // The first word starts at first_bit itself, even when that is not a multiple of the
            // depth. With 4 bits and first_bit 5 the shifts are 5, 9 and so on to 29, where only
            // three bits remain and the fourth reads as zero.
            for (uint32_t i = recipe.first_bit / bpp; i < pword; ++i, ++n)
                emit(recipe.first_bit + (i - recipe.first_bit / bpp) * bpp);
            ++k;
            for (uint32_t m = 1; m < recipe.width_words; ++m, ++k)
                for (uint32_t i = 0; i < pword; ++i, ++n) emit(i * bpp);
            // The last word gives pixels up to last_bit. At 4 bits with width_words 2, first_bit 4
            // and last_bit 27, the row has 7 + 8 + 7 = 22 pixels. If last_bit + 1 is less than the
            // depth, the word gives none but is still stepped over.
            for (uint32_t i = 0; i < (recipe.last_bit + 1) / bpp; ++i, ++n) emit(i * bpp);
            ++k;
        }
        // Padding is value 0 and not transparent, even in a masked sprite, so with a palette it
        // takes the colour of entry 0.
        for (; n < row_pixels; ++n) reference_pixel(s, space, 0, false, &out);
    }
    return out;
}

// Every choice is drawn from the one generator, so adding, removing or moving a draw changes the
// sprites that follow for the same seed.
sprite_recipe random_sprite(std::mt19937& random)
{
    static const uint32_t modes[] = {0, 26, 27, 28, 5u << 27, 6u << 27};
    sprite_recipe s;
    s.mode = modes[uint32_t(random()) % 6];
    // Narrow rows, and rows of several vector steps with words left over.
    s.width_words = uint32_t(random()) % 2 ? uint32_t(random()) % 6 : uint32_t(random()) % 40;
    s.height_lines = uint32_t(random()) % 5;
    // The two bit positions are drawn independently and need not fit the depth or each other. Some
    // pairs leave no pixel, and the test skips those sprites.
    s.first_bit = uint32_t(random()) % 32;
    s.last_bit = uint32_t(random()) % 32;
    // Rows of whole words, which are walked as one run when nothing pads them.
    if (uint32_t(random()) % 4 == 0) s.first_bit = 0, s.last_bit = 31;
    // The count depends on the dimensions, so those must be final by now. Image and mask both get
    // this many words.
    const uint32_t words = words_of(s);
    for (uint32_t i = 0; i < words; ++i) s.image.push_back(uint32_t(random()));
    // Combining two draws with AND leaves each bit set one time in four, so zero mask fields are
    // common at the low depths: about 32 percent of them at 4 bits.
    if (uint32_t(random()) % 2)
        for (uint32_t i = 0; i < words; ++i) s.mask.push_back(uint32_t(random()) & uint32_t(random()));
    const uint32_t choice = uint32_t(random()) % 4;
    const uint32_t entries = s.mode == 28 ? (choice == 0   ? 0
                                             : choice == 1 ? 16
                                             : choice == 2 ? 64
                                                           : 256)
                                          : uint32_t(random()) % 20;
    for (uint32_t i = 0; i < entries; ++i)
        palette_entry(&s.palette, uint8_t(random()), uint8_t(random()), uint8_t(random()));
    return s;
}

// The walk with its vector path and without it, which is the scalar walk
// alone; the vector path is on again after each test.
class ReferenceWalk : public ::testing::TestWithParam<bool> {
  protected:
    // The switch outlives a test, so it is set for each one from the parameter.
    void SetUp() override { enable_vector_walk(GetParam()); }
    void TearDown() override { enable_vector_walk(true); }
};

INSTANTIATE_TEST_SUITE_P(Walks, ReferenceWalk, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "Vector" : "Scalar";
                         });

TEST_P(ReferenceWalk, RandomSpritesInEverySpace)
{
    std::mt19937 random(20261222);
    const translator_info info = {SPRITE_FORMAT, 0, B_TRANSLATOR_BITMAP, 0, 0, "", ""};
    int compared = 0;
    for (int n = 0; n < 3000; ++n) {
        const sprite_recipe recipe = random_sprite(random);
        const bytes file = build_sprite(recipe);
        BMemoryIO header_stream(file.data(), file.size());
        // Parsed from its own stream, since Translate below needs one that starts at the
        // beginning.
        spr_hdr h;
        sprite_state s;
        if (!read_header(&header_stream, &h, &s)) continue; // bit fields that leave no pixel
        for (int32 space : spaces) {
            // Translate gets no settings message here, so the wanted space reaches it through this
            // global.
            prefs.color_space = space;
            BMemoryIO in(file.data(), file.size());
            BMallocIO out;
            ASSERT_EQ(Translate(&in, &info, nullptr, 0, &out), B_OK);
            const auto* p = static_cast<const unsigned char*>(out.Buffer());
            const bytes pixels(p + 32, p + out.BufferLength());
            ASSERT_EQ(pixels, reference_walk(recipe, s, space))
                << "sprite " << n << " mode " << recipe.mode << " ww " << recipe.width_words << " fb "
                << recipe.first_bit << " lb " << recipe.last_bit << " space " << space;
            ++compared;
        }
    }
    // Guards against skipping too much: with seven spaces a sprite, at least 1429 of the 3000
    // sprites must have been compared.
    EXPECT_GT(compared, 10000);
}

// Sprites large enough to be read in bands and walked by several threads:
// odd bit fields, rows that do not fill a chunk evenly, with and without
// masks, in spaces of each pixel size.
TEST_P(ReferenceWalk, LargeSpritesWalkedInParallel)
{
    struct shape {
        uint32_t mode, width_words, height_lines, first_bit, last_bit;
        bool masked;
    };
    const shape shapes[] = {
        {27, 150, 1020, 4, 27, true},         // 4 bits, 1208 px x 1021 rows
        {0, 40, 1300, 3, 30, true},           // 1 bit
        {28, 300, 900, 8, 15, false},         // 8 bits, 1194 px
        {6u << 27, 1100, 1000, 0, 31, false}, // 32 bits
        {26, 90, 1100, 6, 9, true},           // 2 bits, 1439 px
        {5u << 27, 700, 1100, 16, 15, true},  // 16 bits
        {6u << 27, 1100, 1100, 0, 31, true},  // 32 bits, masked
        {27, 255, 1000, 0, 31, true},         // 4 bits, whole words: one run
    };
    std::mt19937 random(7);
    const translator_info info = {SPRITE_FORMAT, 0, B_TRANSLATOR_BITMAP, 0, 0, "", ""};
    for (const shape& sh : shapes) {
        // No palette entries are added, so the low depths use the colours that read_header puts in
        // the state.
        sprite_recipe recipe;
        recipe.mode = sh.mode;
        recipe.width_words = sh.width_words;
        recipe.height_lines = sh.height_lines;
        recipe.first_bit = sh.first_bit;
        recipe.last_bit = sh.last_bit;
        const uint32_t words = words_of(recipe);
        for (uint32_t i = 0; i < words; ++i) recipe.image.push_back(uint32_t(random()));
        // OR leaves three bits in four set, so most mask fields are opaque; a 4-bit field is zero
        // once in 256.
        if (sh.masked)
            for (uint32_t i = 0; i < words; ++i)
                recipe.mask.push_back(uint32_t(random()) | uint32_t(random()));
        const bytes file = build_sprite(recipe);
        BMemoryIO header_stream(file.data(), file.size());
        spr_hdr h;
        sprite_state s;
        ASSERT_TRUE(read_header(&header_stream, &h, &s));
        // Keeps the shapes above 1048576 pixels, should someone shrink one. The unmasked 32-bit
        // shape has 1101 x 1001 = 1102101, so there is little to spare.
        ASSERT_GE(uint64_t(s.width) * s.height, uint64_t(1) << 20)
            << "too small to be walked in parallel: mode " << sh.mode << " " << s.width << " x " << s.height;
        for (int32 space : {B_CMAP8, B_RGB15, B_RGBA15, B_RGB16, B_RGB32, B_RGBA32}) {
            prefs.color_space = space;
            BMemoryIO in(file.data(), file.size());
            BMallocIO out;
            ASSERT_EQ(Translate(&in, &info, nullptr, 0, &out), B_OK);
            const auto* p = static_cast<const unsigned char*>(out.Buffer());
            // A mismatch is recorded and the remaining spaces and shapes still run, unlike the
            // ASSERT checks above, which end the test.
            EXPECT_TRUE(bytes(p + 32, p + out.BufferLength()) == reference_walk(recipe, s, space))
                << "mode " << sh.mode << " space " << space;
        }
    }
}

} // namespace
