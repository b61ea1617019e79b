// SPDX-License-Identifier: MIT
// The sprite header reader: what it accepts, the depth, palettes and width
// it derives, and Identify's answer built on it.
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include <DataIO.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include "Mirvane.h"
#include "test_support.h"

namespace {

// The reference sprite: 1 bit, 2 words x 10 rows, mode 0.
sprite_recipe one_bit_2x10()
{
    // Both sizes are stored as one less than the count, so 1 means 2 words and 9 means 10 rows.
    // The image takes 2 * 10 * 4 = 80 bytes, and after the 44-byte header the sprite ends at 124.
    sprite_recipe s;
    s.width_words = 1;
    s.height_lines = 9;
    return s;
}

sprite_recipe eight_bit(uint32_t entries)
{
    // An 8-bit sprite with a palette of the given number of greys. An entry takes 8 bytes, so 256
    // of them fill 2048 and put the image at 44 + 2048 = 2092.
    sprite_recipe s;
    s.mode = 28;
    s.width_words = 1;
    s.height_lines = 1;
    for (uint32_t i = 0; i < entries; ++i) palette_entry(&s.palette, uint8_t(i), uint8_t(i), uint8_t(i));
    return s;
}

bool read(const bytes& file, spr_hdr* h, sprite_state* s)
{
    // The stream starts at position 0 and only refers to the bytes of file, so it must not outlive
    // them.
    BMemoryIO stream(file.data(), file.size());
    return read_header(&stream, h, s);
}

bool accepts(const bytes& file)
{
    spr_hdr h;
    sprite_state s;
    return read(file, &h, &s);
}

// A row of the table below. The recipe is made by calling make inside the test body; bpp is
// compared only for accepted sprites, and refused rows carry 0.
struct acceptance_case {
    const char* what;
    std::function<sprite_recipe()> make;
    bool accepted;
    uint32_t bpp; // when accepted
};

// Each row runs as a test of its own, so an ASSERT that fails in one does not stop the rest.
class Acceptance : public ::testing::TestWithParam<acceptance_case> {};

TEST_P(Acceptance, ReaderAnswers)
{
    const acceptance_case& c = GetParam();
    spr_hdr h;
    sprite_state s;
    // The outcome is asserted first because h and s start uninitialised and say nothing useful
    // about a refused file.
    ASSERT_EQ(read(build_sprite(c.make()), &h, &s), c.accepted) << c.what;
    if (c.accepted) {
        EXPECT_EQ(s.bpp, c.bpp);
        // The pixels held by one 32-bit word: 32 at 1 bit, 4 at 8 bits, 1 at 32 bits.
        EXPECT_EQ(s.pword, 32 / c.bpp);
        // The mask covers one pixel, 255 at 8 bits. 32 bits needs its own case, since shifting a
        // 32-bit value by 32 is undefined in C++.
        EXPECT_EQ(s.pmask, c.bpp == 32 ? 0xFFFFFFFFu : (1u << c.bpp) - 1);
    }
}

// Takes the recipe by value, changes that copy and returns it, so rows can start from the same
// base without affecting each other.
sprite_recipe with(sprite_recipe s, const std::function<void(sprite_recipe&)>& change)
{
    change(s);
    return s;
}

// Offsets count from the start of the sprite: 44 bytes of header, then the palette at 8 bytes an
// entry, then the image. One entry therefore puts the image at 52. The reader wants next_offset to
// match the sizes exactly, so 128 is refused where the reference sprite ends at 124.
const acceptance_case acceptance_cases[] = {
    {"reference 1-bit sprite", one_bit_2x10, true, 1},
    {"next_offset one word too large",
     [] { return with(one_bit_2x10(), [](sprite_recipe& s) { s.next_offset = 128; }); }, false, 0},
    {"first sprite not at 16",
     [] { return with(one_bit_2x10(), [](sprite_recipe& s) { s.first_offset = 20; }); }, false, 0},
    {"image_offset below 44 means no palette",
     [] {
         return with(one_bit_2x10(), [](sprite_recipe& s) {
             // Both offsets move together because a mask_offset equal to image_offset is what says
             // that there is no mask.
             s.image_offset = 40;
             s.mask_offset = 40;
         });
     },
     true, 1},
    {"image_offset 52: one palette entry",
     [] { return with(one_bit_2x10(), [](sprite_recipe& s) { palette_entry(&s.palette, 1, 2, 3); }); }, true,
     1},
    {"256-entry palette, image_offset 2092", [] { return eight_bit(256); }, true, 8},
    {"palette of 2049 bytes, image_offset 2093",
     [] { return with(eight_bit(256), [](sprite_recipe& s) { s.palette.push_back(0); }); }, false, 0},
    {"8-bit palette of 132 bytes is 16 entries",
     [] { return with(eight_bit(16), [](sprite_recipe& s) { s.palette.resize(132); }); }, true, 8},
    {"8-bit palette of 64 entries", [] { return eight_bit(64); }, true, 8},
    {"8-bit palette of 128 entries", [] { return eight_bit(128); }, false, 0},
    {"8-bit palette of 1 entry", [] { return eight_bit(1); }, false, 0},
    {"mode 3 has no depth", [] { return with(one_bit_2x10(), [](sprite_recipe& s) { s.mode = 3; }); }, false,
     0},
    {"mode 3 with a palette",
     [] {
         return with(one_bit_2x10(), [](sprite_recipe& s) {
             s.mode = 3;
             // A palette does not make up for a mode that has no depth.
             palette_entry(&s.palette, 0, 0, 0);
         });
     },
     false, 0},
    {"mode 7", [] { return with(one_bit_2x10(), [](sprite_recipe& s) { s.mode = 7; }); }, false, 0},
    {"mode 22", [] { return with(one_bit_2x10(), [](sprite_recipe& s) { s.mode = 22; }); }, false, 0},
    {"mode 28 is 8 bits", [] { return with(one_bit_2x10(), [](sprite_recipe& s) { s.mode = 28; }); }, true,
     8},
    {"mode 29", [] { return with(one_bit_2x10(), [](sprite_recipe& s) { s.mode = 29; }); }, false, 0},
    {"type 5 is 16 bits whatever the other bits",
     [] { return with(one_bit_2x10(), [](sprite_recipe& s) { s.mode = 5u << 27 | 0x07FFFFFF; }); }, true, 16},
    {"type 6 is 32 bits", [] { return with(one_bit_2x10(), [](sprite_recipe& s) { s.mode = new_mode(6); }); },
     true, 32},
    {"type 7 is 32 bits", [] { return with(one_bit_2x10(), [](sprite_recipe& s) { s.mode = 7u << 27; }); },
     true, 32},
    {"type 8", [] { return with(one_bit_2x10(), [](sprite_recipe& s) { s.mode = 8u << 27; }); }, false, 0},
    {"type 31", [] { return with(one_bit_2x10(), [](sprite_recipe& s) { s.mode = 31u << 27; }); }, false, 0},
    {"32-bit sprite with a palette",
     [] {
         return with(one_bit_2x10(), [](sprite_recipe& s) {
             s.mode = new_mode(6);
             // The depth comes from the mode's type alone; a palette on a 32-bit sprite neither
             // changes it nor causes a refusal.
             palette_entry(&s.palette, 9, 9, 9);
         });
     },
     true, 32},
    {"mask of the image's size",
     [] { return with(one_bit_2x10(), [](sprite_recipe& s) { s.mask.assign(20, 0xFFFFFFFF); }); }, true, 1},
    {"first_bit 32", [] { return with(one_bit_2x10(), [](sprite_recipe& s) { s.first_bit = 32; }); }, false,
     0},
    {"last_bit 32", [] { return with(one_bit_2x10(), [](sprite_recipe& s) { s.last_bit = 32; }); }, false, 0},
    {"first_bit 0xFFFFFFFF",
     [] { return with(one_bit_2x10(), [](sprite_recipe& s) { s.first_bit = 0xFFFFFFFF; }); }, false, 0},
    {"one-word row is accepted",
     [] {
         return with(one_bit_2x10(), [](sprite_recipe& s) {
             // Zero means one word here, not an empty row: 32 pixels at 1 bit.
             s.width_words = 0;
             s.image.clear();
         });
     },
     true, 1},
    {"one-word row with first_bit beyond last_bit has no pixel",
     [] {
         return with(one_bit_2x10(), [](sprite_recipe& s) {
             // 31 pixels are cut from the left and 31 from the right of a row that has 32, which
             // leaves -30. Unsigned arithmetic would turn that into a huge width.
             s.width_words = 0, s.first_bit = 31, s.last_bit = 0;
             s.image.clear();
         });
     },
     false, 0},
    {"one-word 8-bit row of one pixel",
     [] {
         return with(one_bit_2x10(), [](sprite_recipe& s) {
             // Bits 8 to 15 of a word with four 8-bit pixels: one pixel is skipped on the left and
             // two on the right, leaving one.
             s.mode = 28, s.width_words = 0, s.first_bit = 8, s.last_bit = 15;
             s.image.clear();
         });
     },
     true, 8},
};

INSTANTIATE_TEST_SUITE_P(Reader, Acceptance, ::testing::ValuesIn(acceptance_cases));

// Headers alone: the sizes claim far more data than the stream holds,
// which the reader does not look at.
bytes header_only(uint32_t width_words, uint32_t height_lines, uint32_t next_offset, uint32_t mode = 0)
{
    // Builds a file with one word of image whatever the sizes claim. The caller works out
    // next_offset to suit those sizes, so that a refusal comes from the limit under test and not
    // from a plain mismatch.
    sprite_recipe s;
    s.width_words = width_words;
    s.height_lines = height_lines;
    s.mode = mode;
    s.image = {0};
    s.next_offset = next_offset;
    return build_sprite(s);
}

TEST(Reader, SizesThatWrapIn32BitsAreRefused)
{
    // 2^30 words of 4 bytes wrap to 0: a 32-bit check would see 44.
    EXPECT_FALSE(accepts(header_only(0x3FFFFFFF, 0, 44)));
    // (2^16)(2^14 + 1) words: the product wraps to 2^16 words.
    EXPECT_FALSE(accepts(header_only(0xFFFF, 0x4000, 44 + 0x40000 * 4 % 0x100000000ull)));
    // height_lines + 1 wraps to 0.
    EXPECT_FALSE(accepts(header_only(0, 0xFFFFFFFF, 44)));
    // A mask doubles a size that only just fits into one that wraps.
    sprite_recipe s = one_bit_2x10();
    // 2^29 words are 2^31 bytes, which 32 bits can still hold. Image and mask together are 2^32,
    // which wraps to 0 and would leave just the 44 bytes claimed below.
    s.width_words = 0x1FFFFFFF;
    s.height_lines = 0;
    s.image = {0};
    // Any value other than image_offset marks the sprite as masked.
    s.mask_offset = 100;
    s.next_offset = 44;
    EXPECT_FALSE(accepts(build_sprite(s)));
}

// Headers whose sizes wrap around 2^64: each factor may be 2^32, so 64-bit
// products wrap too. Every one of these adds up to its next_offset when the
// products are taken modulo 2^64, and its widest output then fits as well;
// the file carries all the data that wrapped size claims, and more.
struct wrap_case {
    const char* what;
    uint32_t width_words, height_lines;
    bool masked;
    uint32_t mode;
    uint32_t next_offset; // the size modulo 2^64
};

// For the third row the counts are 2^31 + 46341 words and 2^31 - 46340 rows. Their product is 2^62
// + 41708; times 4 bytes the first part is 2^64 and vanishes, leaving 166832, and 44 more give
// 166876. With a mask the remainder doubles to 333664, giving 333708.
const wrap_case wrap_cases[] = {
    {"both factors 2^32, 32 bits", 0xFFFFFFFF, 0xFFFFFFFF, false, new_mode(6), 44},
    {"each factor 2^31", 0x7FFFFFFF, 0x7FFFFFFF, false, 0, 44},
    {"words just above 2^62", 0x8000B504, 0x7FFF4AFB, false, 0, 166876},
    {"words just above 2^62, masked", 0x8000B504, 0x7FFF4AFB, true, 0, 333708},
    {"words just above 2^63", 0xFFFF0000, 0x80007FFF, false, 0, 131116},
    {"words just above 2^63, masked", 0xFFFF0000, 0x80007FFF, true, 0, 262188},
};

bytes wrapping_file(const wrap_case& c)
{
    sprite_recipe s;
    s.width_words = c.width_words;
    s.height_lines = c.height_lines;
    s.mode = c.mode;
    s.image = {0};
    // The image starts at 44 and has one word, so 48 is the first offset after it.
    if (c.masked) s.mask_offset = 48;
    s.next_offset = c.next_offset;
    bytes file = build_sprite(s);
    // Data for the wrapped size and a long tail beyond it.
    file.resize(12 + size_t(c.next_offset) + 200000, 0xA5);
    // The sprite starts at byte 12 of the file, after the words that describe the file as a whole.
    // With the tail, the file holds more than the wrapped size asks for, so the refusal cannot
    // come from missing data.
    return file;
}

TEST(Reader, SizesThatWrapIn64BitsAreRefused)
{
    // Written by hand because Identify gives no answer for these files. Translate is told that the
    // input is a sprite and must still check the header itself.
    const translator_info sprite_info = {SPRITE_FORMAT, 0, B_TRANSLATOR_BITMAP, 0, 0, "", ""};
    for (const wrap_case& c : wrap_cases) {
        const bytes file = wrapping_file(c);
        EXPECT_FALSE(accepts(file)) << c.what;
        BMemoryIO id_stream(file.data(), file.size());
        translator_info info;
        // The filler shows whether a refusal wrote to the record: the first byte of the name must
        // still be 0x5A afterwards.
        std::memset(&info, 0x5A, sizeof info);
        EXPECT_EQ(Identify(&id_stream, nullptr, nullptr, &info, B_TRANSLATOR_BITMAP), B_NO_TRANSLATOR)
            << c.what;
        EXPECT_EQ(uint8_t(info.name[0]), 0x5A) << c.what;
        // A fresh stream, since Identify may have moved the first one.
        BMemoryIO in(file.data(), file.size());
        BMallocIO out;
        EXPECT_EQ(Translate(&in, &sprite_info, nullptr, B_TRANSLATOR_BITMAP, &out), B_NO_TRANSLATOR)
            << c.what;
        // The refusal must come before any output, so the host is not left with half a bitmap.
        EXPECT_EQ(out.BufferLength(), 0u) << c.what;
    }
}

TEST(Reader, OutputMustFitTheBitmapHeader)
{
    // 1 bit, 2048 words wide (65536 pixels): at 4 bytes a pixel, 16383 rows
    // still fit 32 bits of data size, 16384 rows do not.
    const uint32_t ww = 2047;
    // A row of output takes 65536 * 4 = 2^18 bytes, so 16384 rows make exactly 2^32, one more than
    // 32 bits hold. The sprite's own data is only 2^27 bytes then and next_offset is correct, so
    // only the output size can cause the refusal.
    auto claim = [&](uint32_t rows) { return header_only(ww, rows - 1, uint32_t(44 + 2048ull * rows * 4)); };
    EXPECT_TRUE(accepts(claim(16383)));
    EXPECT_FALSE(accepts(claim(16384)));
}

// The bitmap header states the bounds as floats, exact up to 2^24: a side
// beyond that would be announced as another size than the one delivered.
TEST(Reader, SidesBeyondWhatFloatsHoldAreRefused)
{
    constexpr uint32_t most = 1u << 24;
    // The limit is on the side itself and not on whether a float can hold it: 2^24 + 2 is exact as
    // a float and is refused all the same. At 4 bytes a pixel the outputs here stay far below 32
    // bits of data size, so the other limit does not interfere.
    const struct {
        const char* what;
        uint32_t width_words, height_lines, mode;
        bool accepted;
    } cases[] = {
        {"1 x 2^24", 0, most - 1, new_mode(6), true},      {"1 x 2^24 + 1", 0, most, new_mode(6), false},
        {"1 x 2^24 + 2", 0, most + 1, new_mode(6), false}, {"2^24 x 1", most / 32 - 1, 0, 0, true},
        {"2^24 + 32 x 1", most / 32, 0, 0, false},         {"67,108,896 x 1", 67108896 / 32 - 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        // Widened before the 1 is added, so neither the sum nor the product can wrap in the test
        // itself.
        const uint64_t words = (uint64_t(c.width_words) + 1) * (uint64_t(c.height_lines) + 1);
        const bytes file = header_only(c.width_words, c.height_lines, uint32_t(44 + words * 4), c.mode);
        EXPECT_EQ(accepts(file), c.accepted) << c.what;
    }
}

TEST(Reader, ShortStreams)
{
    // The reader needs 56 bytes: 12 that describe the file and 44 of sprite header. 55 is one byte
    // short.
    const bytes file = build_sprite(one_bit_2x10());
    EXPECT_FALSE(accepts(bytes(file.begin(), file.begin() + 55)));
    EXPECT_FALSE(accepts(bytes()));
    // Exactly the header is enough for the reader.
    EXPECT_TRUE(accepts(bytes(file.begin(), file.begin() + 56)));
}

TEST(Reader, DefaultPalettes)
{
    spr_hdr h;
    sprite_state s;
    ASSERT_TRUE(read(build_sprite(one_bit_2x10()), &h, &s));
    // Compares just the entries that the depth uses, as many as the default table has.
    EXPECT_EQ(std::memcmp(s.pal, def_pal_1bpp, sizeof def_pal_1bpp), 0);
    EXPECT_EQ(s.pal[0].red, 255);
    EXPECT_EQ(s.pal[1].red, 0);

    // The same state is used again for the next reads, so colours left over from the sprite before
    // would show up here.
    sprite_recipe two = one_bit_2x10();
    two.mode = 26;
    ASSERT_TRUE(read(build_sprite(two), &h, &s));
    ASSERT_EQ(s.bpp, 2u);
    EXPECT_EQ(s.pal[1].green, 187);
    EXPECT_EQ(s.pal[2].blue, 85);

    sprite_recipe four = one_bit_2x10();
    four.mode = 27;
    ASSERT_TRUE(read(build_sprite(four), &h, &s));
    ASSERT_EQ(s.bpp, 4u);
    EXPECT_EQ(std::memcmp(s.pal, def_pal_4bpp, sizeof def_pal_4bpp), 0);
    EXPECT_EQ(s.pal[8].blue, 153);
    EXPECT_EQ(s.pal[15].green, 187);
}

TEST(Reader, Default8BitPalette)
{
    spr_hdr h;
    sprite_state s;
    sprite_recipe recipe = one_bit_2x10();
    recipe.mode = 28;
    ASSERT_TRUE(read(build_sprite(recipe), &h, &s));
    // A pixel's bits add up to its colour: 4 and 16 give 64 and 128 of red, 32 gives 64 of green,
    // 8 and 128 give 64 and 128 of blue. The lowest two bits raise all three together: 254 reaches
    // 128 + 64 + 32 = 224, and 255 adds another 16.
    const struct {
        int index;
        rgb_triple colour;
    } expected[] = {{0, {0, 0, 0}},   {4, {64, 0, 0}},    {8, {0, 0, 64}},        {16, {128, 0, 0}},
                    {32, {0, 64, 0}}, {128, {0, 0, 128}}, {254, {224, 224, 224}}, {255, {240, 240, 240}}};
    for (const auto& e : expected) {
        EXPECT_EQ(s.pal[e.index].red, e.colour.red) << e.index;
        EXPECT_EQ(s.pal[e.index].green, e.colour.green) << e.index;
        EXPECT_EQ(s.pal[e.index].blue, e.colour.blue) << e.index;
    }
    // No two of the 256 entries may share a colour, which catches a mix-up of bits that the few
    // samples above would miss.
    for (int i = 0; i < 256; ++i)
        for (int j = i + 1; j < 256; ++j)
            EXPECT_FALSE(s.pal[i].red == s.pal[j].red && s.pal[i].green == s.pal[j].green &&
                         s.pal[i].blue == s.pal[j].blue)
                << i << " and " << j;
}

// Uses EXPECT, so a wrong entry reports each part that differs and the test goes on to the next
// one.
void expect_colour(const sprite_state& s, int index, int r, int g, int b)
{
    EXPECT_EQ(s.pal[index].red, r) << "entry " << index;
    EXPECT_EQ(s.pal[index].green, g) << "entry " << index;
    EXPECT_EQ(s.pal[index].blue, b) << "entry " << index;
}

TEST(Reader, ExpandedPalettes)
{
    spr_hdr h;
    sprite_state s;
    // 16 entries, entry 0 white, the rest distinct.
    sprite_recipe sixteen = one_bit_2x10();
    sixteen.mode = 28;
    palette_entry(&sixteen.palette, 255, 255, 255);
    for (int i = 1; i < 16; ++i)
        palette_entry(&sixteen.palette, uint8_t(i * 3), uint8_t(i * 5), uint8_t(i * 7));
    ASSERT_TRUE(read(build_sprite(sixteen), &h, &s));
    expect_colour(s, 0, 255, 255, 255);
    expect_colour(s, 15, 45, 75, 105);
    // This entry and those below it down to 240 derive from entry 0, white. Red and blue lose
    // their top bit (255 to 127) and green its top two (255 to 63); then the pixel's upper bits
    // put them back: 16 gives 128 of red, 32 and 64 give 64 and 128 of green, 128 gives 128 of
    // blue. Entry 64 is thus 127, 63 + 128 = 191, 127.
    expect_colour(s, 16, 255, 63, 127);
    expect_colour(s, 32, 127, 127, 127);
    expect_colour(s, 64, 127, 191, 127);
    expect_colour(s, 128, 127, 63, 255);
    expect_colour(s, 240, 255, 255, 255);

    // 64 entries: entries 0-63 lose the top bit of green and blue first.
    sprite_recipe sixty_four = sixteen;
    sixty_four.palette.clear();
    palette_entry(&sixty_four.palette, 255, 255, 255);
    for (int i = 1; i < 64; ++i) palette_entry(&sixty_four.palette, 200, 200, 200);
    ASSERT_TRUE(read(build_sprite(sixty_four), &h, &s));
    // Red is kept whole here. Entry 1 drops from 200 to 200 - 128 = 72 in green and blue, while
    // bit 64 of the pixel gives green its 128 back and bit 128 does so for blue: white becomes
    // 255, 255, 127 at entry 64, and is whole again at 192.
    expect_colour(s, 0, 255, 127, 127);
    expect_colour(s, 1, 200, 72, 72);
    expect_colour(s, 64, 255, 255, 127);
    expect_colour(s, 128, 255, 127, 255);
    expect_colour(s, 192, 255, 255, 255);

    // 132 bytes: 16 entries, taken unchanged as the first 16.
    sprite_recipe odd = sixteen;
    // 16 entries take 128 bytes; the 4 filler bytes after them are half an entry and must not
    // reach the colours checked below.
    odd.palette.resize(132, 0xEE);
    ASSERT_TRUE(read(build_sprite(odd), &h, &s));
    expect_colour(s, 0, 255, 255, 255);
    expect_colour(s, 15, 45, 75, 105);
}

TEST(Reader, UndefinedPaletteEntriesAreBlack)
{
    spr_hdr h;
    sprite_state s;
    // A 4-bit sprite with 8 entries: entries 8-15 are black, not garbage.
    sprite_recipe recipe = one_bit_2x10();
    recipe.mode = 27;
    for (int i = 0; i < 8; ++i) palette_entry(&recipe.palette, 255, 255, 255);
    ASSERT_TRUE(read(build_sprite(recipe), &h, &s));
    expect_colour(s, 7, 255, 255, 255);
    // Runs through the whole table, beyond the 16 entries that a 4-bit pixel can name, so nothing
    // in it is left unset.
    for (int i = 8; i < 256; ++i) expect_colour(s, i, 0, 0, 0);
    // A palette with fewer entries than the depth allows is not short; the flag is for bytes that
    // the header promises and the file lacks.
    EXPECT_FALSE(s.palette_short);

    // A file cut inside its palette: what could not be read is black, and
    // the state says the palette came up short.
    bytes file = build_sprite(recipe);
    // 84 bytes: the 56 of the headers, three whole entries, and the first of the two words of the
    // fourth. The colour is taken from that first word, so entry 3 is still right and entry 4 is
    // the first black one. The header is still accepted.
    file.resize(56 + 8 * 3 + 4);
    ASSERT_TRUE(read(file, &h, &s));
    EXPECT_TRUE(s.palette_short);
    expect_colour(s, 2, 255, 255, 255);
    expect_colour(s, 3, 255, 255, 255); // its first word arrived
    expect_colour(s, 4, 0, 0, 0);
}

struct width_case {
    uint32_t mode, width_words, first_bit, last_bit, width;
};

TEST(Reader, VisibleWidth)
{
    // The width is the pixels in the row, less first_bit / depth on the left and (31 - last_bit) /
    // depth on the right, each division rounded down by itself. In the fourth row 6 / 4 counts as
    // one skipped pixel, so 16 becomes 15.
    const width_case cases[] = {
        {0, 1, 0, 31, 64},  // 1 bit, two words
        {27, 1, 4, 27, 14}, // 4 bits: 16 - 1 - 1
        {27, 1, 0, 29, 16}, // 4 bits: (31 - 29) / 4 drops to 0
        {27, 1, 6, 31, 15}, // first_bit not a multiple of the depth
        {28, 0, 8, 23, 2},  // one word, 8 bits
        {0, 0, 6, 31, 26},  // one word, 1 bit
        {0, 0, 5, 5, 1},    // one word, one pixel
        {new_mode(6), 2, 0, 31, 3},
    };
    for (const width_case& c : cases) {
        sprite_recipe s = one_bit_2x10();
        s.mode = c.mode;
        s.width_words = c.width_words;
        s.first_bit = c.first_bit;
        s.last_bit = c.last_bit;
        s.image.clear();
        spr_hdr h;
        sprite_state st;
        ASSERT_TRUE(read(build_sprite(s), &h, &st)) << c.mode << " " << c.first_bit;
        EXPECT_EQ(st.width, c.width) << "mode " << c.mode << " fb " << c.first_bit << " lb " << c.last_bit;
        EXPECT_EQ(st.height, 10u);
    }
}

TEST(Identify, NameText)
{
    // The name gives the visible width and not the stored one: 64 bits are 16 pixels at 4 bits,
    // and one cut from each side leaves 14. Without a mask the text still ends in a blank. A mask
    // of zeros counts as a mask, as its presence matters and not its contents.
    const struct {
        sprite_recipe recipe;
        const char* name;
    } cases[] = {
        {one_bit_2x10(), "RiscOSSprite 64x10 1bpp "},
        {with(one_bit_2x10(), [](sprite_recipe& s) { s.mask.assign(20, 0); }),
         "RiscOSSprite 64x10 1bpp (+Mask)"},
        {with(one_bit_2x10(), [](sprite_recipe& s) { s.mode = 27, s.first_bit = 4, s.last_bit = 27; }),
         "RiscOSSprite 14x10 4bpp "},
        {with(one_bit_2x10(), [](sprite_recipe& s) { s.mode = new_mode(5); }), "RiscOSSprite 4x10 16bpp "},
    };
    for (const auto& c : cases) {
        const bytes file = build_sprite(c.recipe);
        BMemoryIO stream(file.data(), file.size());
        translator_info info;
        // Filled with non-zero bytes, so a name or MIME string that Identify left without its
        // terminator would fail the comparisons.
        std::memset(&info, 0x5A, sizeof info);
        ASSERT_EQ(Identify(&stream, nullptr, nullptr, &info, B_TRANSLATOR_BITMAP), B_OK);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_STREQ(info.MIME, "image/x-riscos-sprite");
        EXPECT_EQ(info.type, 0x53505249u);
        EXPECT_EQ(info.group, 0x62697473u);
        EXPECT_FLOAT_EQ(info.quality, 0.9f);
        EXPECT_FLOAT_EQ(info.capability, 0.8f);
        EXPECT_EQ(info.translator, 0x5A5A5A5A) << "the id is the host's to fill";
    }
}

TEST(Identify, LargestNamesFitTheirField)
{
    // The tallest and the widest sprites the reader accepts, as headers
    // only: the names still format within the record.
    const struct {
        // Both sides stand at the reader's limit of 2^24, whose 8 digits are the longest number a
        // name can contain: 524288 words of 32 pixels for the wide one, 0x1000000 rows for the
        // tall one.
        bytes file;
        const char* name;
    } cases[] = {
        {header_only(0, 0xFFFFFF, uint32_t(44 + 0x1000000ull * 4), new_mode(6)),
         "RiscOSSprite 1x16777216 32bpp "},
        {header_only(524287, 0, uint32_t(44 + 524288ull * 4)), "RiscOSSprite 16777216x1 1bpp "},
    };
    for (const auto& c : cases) {
        BMemoryIO stream(c.file.data(), c.file.size());
        translator_info info;
        // An output type of 0 asks for nothing in particular and is accepted like
        // B_TRANSLATOR_BITMAP.
        ASSERT_EQ(Identify(&stream, nullptr, nullptr, &info, 0), B_OK) << c.name;
        EXPECT_STREQ(info.name, c.name);
    }
}

TEST(Identify, RefusalsLeaveInfoUntouched)
{
    const bytes good = build_sprite(one_bit_2x10());
    translator_info info, before;
    std::memset(&info, 0x33, sizeof info);
    before = info;
    {
        BMemoryIO stream(good.data(), good.size());
        // The sprite itself is good, so only the output type can be the reason for this refusal.
        EXPECT_EQ(Identify(&stream, nullptr, nullptr, &info, 0x54455854 /* 'TEXT' */), B_NO_TRANSLATOR);
        EXPECT_EQ(stream.Position(), 0) << "refused before the stream is read";
    }
    const bytes text = {'h', 'e', 'l', 'l', 'o'};
    BMemoryIO stream(text.data(), text.size());
    EXPECT_EQ(Identify(&stream, nullptr, nullptr, &info, 0), B_NO_TRANSLATOR);
    // One comparison covers both refusals, since the same record went through the two calls.
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
}

TEST(Descriptions, ExportedValues)
{
    EXPECT_STREQ(translatorName, "Mirvane");
    EXPECT_EQ(translatorVersion, 100);
    EXPECT_EQ(std::strstr(translatorInfo, "Mirvane") != nullptr, true);
    // The exact bit patterns of the floats, so even a difference in the last bit is noticed. The
    // first two are the 0.9f and 0.8f that Identify reports.
    const uint32_t bits[] = {0x3F666666, 0x3F4CCCCD, 0x3ECCCCCD, 0x3F19999A};
    const float values[] = {inputFormats[0].quality, inputFormats[0].capability, outputFormats[0].quality,
                            outputFormats[0].capability};
    for (int i = 0; i < 4; ++i) {
        uint32_t b;
        // Copying the bytes reads the float's bits without breaking C++'s aliasing rules, as a
        // pointer cast would.
        std::memcpy(&b, &values[i], 4);
        EXPECT_EQ(b, bits[i]);
    }
    EXPECT_EQ(inputFormats[0].type, 0x53505249u);
    EXPECT_EQ(inputFormats[0].group, 0x62697473u);
    EXPECT_STREQ(inputFormats[0].MIME, "image/x-riscos-sprite");
    EXPECT_STREQ(inputFormats[0].name, "RiscOS Sprite");
    EXPECT_EQ(outputFormats[0].type, 0x62697473u);
    EXPECT_STREQ(outputFormats[0].MIME, "image/x-be-bitmap");
    EXPECT_STREQ(outputFormats[0].name, "Be bitmap");
    // An entry with type 0 ends each list; a host that walks the formats stops there, so it has to
    // stay last.
    EXPECT_EQ(inputFormats[1].type, 0u);
    EXPECT_EQ(outputFormats[1].type, 0u);
}

} // namespace
