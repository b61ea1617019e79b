// SPDX-License-Identifier: MIT
// The layout facts every reader and writer shares, each held to literal
// bytes and words; and the acceptance rules, which the add-on's reader and
// the hosts' refusals both take, giving one answer for every header.
#include <cstddef>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <DataIO.h>

#include "FileWords.h"
#include "Mirvane.h"
#include "ModeWord.h"
#include "ShownPalettes.h"
#include "SpriteLayout.h"
#include "SpriteMask.h"
#include "SpritePalettes.h"
#include "SpriteRules.h"
#include "SpriteTypes.h"
#include "refusal_cases.h"
#include "test_support.h"

namespace {

TEST(FileWords, ReadAndWriteTheFilesOrderOnEveryMachine)
{
    const unsigned char in[] = {0x78, 0x56, 0x34, 0x12, 0x9A};
    EXPECT_EQ(le32(in), 0x12345678u);
    EXPECT_EQ(le32(in + 1), 0x9A123456u);
    EXPECT_EQ(le16(in), 0x5678u);
    EXPECT_EQ(be32(in), 0x78563412u);

    unsigned char out[5] = {0, 0, 0, 0, 0xEE};
    put_le32(out, 0x12345678u);
    EXPECT_EQ(std::memcmp(out, in, 4), 0);
    EXPECT_EQ(out[4], 0xEE); // nothing past the word
    put_be32(out, 0x62697473u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), 4), "bits");
    put_le32(out + 1, 0xFFFFFFFFu);
    EXPECT_EQ(le32(out + 1), 0xFFFFFFFFu);
}

TEST(ModeWord, ReadsEachField)
{
    const uint32 word = 0x981680B5u; // alpha, type 3, 90 x 90 dpi
    EXPECT_EQ(mode_top_bits(word), 0x13u);
    EXPECT_FALSE(is_old_mode(word));
    EXPECT_EQ(sprite_type_of(word), 3u);
    EXPECT_TRUE(has_alpha_flag(word));
    EXPECT_TRUE(is_new_format(word));
    EXPECT_EQ(mode_x_dpi(word), 90u);
    EXPECT_EQ(mode_y_dpi(word), 90u);
    EXPECT_EQ(mode_x_dpi(0x300B4169u), 180u);
    EXPECT_EQ(mode_y_dpi(0x300B4169u), 45u);

    EXPECT_TRUE(is_old_mode(28));
    EXPECT_TRUE(is_old_mode(0x07FFFFFF));
    EXPECT_EQ(sprite_type_of(0x80000000u), 0u); // the flag alone
    EXPECT_FALSE(is_new_format(0x80000000u));
    EXPECT_FALSE(is_new_format(0x40000001u)); // type 8
    EXPECT_TRUE(is_new_format(0x38000001u));  // type 7
    EXPECT_EQ(sprite_type_of(0xF8000000u), 15u);
}

TEST(ModeWord, GivesTheDepthAsTheAddOnReadsIt)
{
    const struct {
        uint32 mode;
        int32 bpp;
    } cases[] = {
        {0, 1},           {3, -1},           {7, -1},          {12, 4},          {22, -1},
        {27, 4},          {28, 8},           {29, -1},         {0x07FFFFFF, -1}, {0x08000000, 1},
        {0x10000000, 2},  {0x18000000, 4},   {0x20000000, 8},  {0x2FFFFFFF, 16}, {0x30000000, 32},
        {0x38000000, 32}, {0x40000000, -1},  {0x78000001, -1}, {0x80000000, -1}, {0x981680B5u, -1},
        {0xB8000001, -1}, {0xF8000000u, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(depth_of_mode(c.mode), c.bpp) << std::hex << c.mode;
}

TEST(ModeWord, WritesTheWordThatSaysIt)
{
    EXPECT_EQ(new_format_mode(4, 90, 90, false), 0x181680B5u);
    EXPECT_EQ(new_format_mode(4, 90, 90, true), 0x981680B5u);
    EXPECT_EQ(new_format_mode(32, 180, 45, false), 0x300B4169u);
    EXPECT_EQ(new_format_word(7, 90, 90, false), 0x381680B5u);
    EXPECT_EQ(mode_of_type(9), 0x48000000u);
    const uint32 depths[] = {1, 2, 4, 8, 16, 32};
    const uint32 types[] = {1, 2, 3, 4, 5, 6};
    for (size_t k = 0; k < std::size(depths); ++k) {
        EXPECT_EQ(type_of_depth(depths[k]), types[k]);
        const uint32 word = new_format_mode(depths[k], 45, 180, false);
        EXPECT_EQ(depth_of_mode(word), int32(depths[k]));
        EXPECT_EQ(mode_x_dpi(word), 45u);
        EXPECT_EQ(mode_y_dpi(word), 180u);
    }
    // Dots per inch keep to their 13 bits.
    EXPECT_EQ(new_format_mode(8, 0xFFFF, 0, false), 0x20003FFFu);
    EXPECT_EQ(max_sprite_dpi, 8191u);
}

TEST(ModeWord, GivesOldModesTheirPixelsShape)
{
    const struct {
        uint32 mode;
        uint8 x, y;
    } cases[] = {{0, 1, 2}, {1, 2, 2}, {2, 3, 2}, {12, 1, 2}, {13, 2, 2}, {18, 1, 1}, {27, 1, 1}, {28, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(eigen_of_old_mode(c.mode).x, c.x) << c.mode;
        EXPECT_EQ(eigen_of_old_mode(c.mode).y, c.y) << c.mode;
    }
    // The numbered modes of RISC OS 3.5 on: 768 x 288 pixels twice as tall,
    // 320 x 480 twice as wide, 320 x 240 square at 45 dots per inch.
    EXPECT_EQ(eigen_of_old_mode(33).x, 1);
    EXPECT_EQ(eigen_of_old_mode(33).y, 2);
    EXPECT_EQ(eigen_of_old_mode(48).x, 2);
    EXPECT_EQ(eigen_of_old_mode(48).y, 1);
    EXPECT_EQ(eigen_of_old_mode(53).x, 2);
    EXPECT_EQ(eigen_of_old_mode(53).y, 2);
    // Past the tables: square pixels at 90 dots per inch.
    EXPECT_EQ(eigen_of_old_mode(54).x, 1);
    EXPECT_EQ(eigen_of_old_mode(54).y, 1);
    EXPECT_EQ(dpi_of_eigen(0), 180.0);
    EXPECT_EQ(dpi_of_eigen(1), 90.0);
    EXPECT_EQ(dpi_of_eigen(3), 22.5);
}

// Words as RISC OS 5 and 3.5 write them, written out bit by bit here.
TEST(SpriteTypes, ReadEveryKindOfModeWord)
{
    const auto read = [](uint32 mode) {
        word_reading w;
        const broken_rule broken = read_mode_word(mode, &w);
        EXPECT_EQ(broken.which, rule::none) << std::hex << mode;
        return w;
    };
    // &78000001, type 10 in bits 20-26, RGB order (bit 14) and alpha (15)
    // flags, x eigen 1 in bits 4-5, y eigen 2 in bits 6-7.
    EXPECT_TRUE(is_riscos5_word(0x78A0C091u));
    word_reading w = read(0x78A0C091u);
    EXPECT_TRUE(w.riscos5);
    EXPECT_EQ(w.pixels.type, 10u);
    EXPECT_EQ(w.pixels.bpp, 16u);
    EXPECT_TRUE(w.rgb_order);
    EXPECT_FALSE(w.alpha) << "5:6:5 has no top bits to be alpha";
    EXPECT_FALSE(w.wide_mask);
    EXPECT_EQ(w.x_dpi, 90u);
    EXPECT_EQ(w.y_dpi, 45u);
    EXPECT_EQ(riscos5_word(10, MODE_FLAG_RGB_ORDER | MODE_FLAG_ALPHA, {1, 2}, false), 0x78A0C091u);
    // Type 16 (4:4:4:4) with alpha, an 8-bit alpha mask (bit 31), eigen 0.
    w = read(0xF9008001u);
    EXPECT_EQ(w.pixels.type, 16u);
    EXPECT_TRUE(w.alpha);
    EXPECT_TRUE(w.wide_mask);
    EXPECT_EQ(w.x_dpi, 180u);
    EXPECT_EQ(riscos5_word(16, MODE_FLAG_ALPHA, {0, 0}, true), 0xF9008001u);
    // Type 8, packed 24 bits, in a RISC OS 3.5 word at 90 x 90 dpi.
    w = read(0x4000000u << 4 | 90u << 14 | 90u << 1 | 1u);
    EXPECT_FALSE(w.riscos5);
    EXPECT_EQ(w.pixels.bpp, 24u);
    EXPECT_EQ(w.x_dpi, 90u);
    // Numbered modes past 28: mode 31 is 4 bits at 90 x 90, 36 is 8 bits at
    // 90 x 45, 48 is 4 bits at 45 x 90.
    w = read(31);
    EXPECT_TRUE(w.numbered);
    EXPECT_EQ(w.pixels.bpp, 4u);
    EXPECT_EQ(w.y_dpi, 90u);
    EXPECT_EQ(read(36).pixels.bpp, 8u);
    EXPECT_EQ(read(36).y_dpi, 45u);
    EXPECT_EQ(read(48).x_dpi, 45u);
    EXPECT_EQ(read(48).y_dpi, 90u);
    EXPECT_EQ(read(53).pixels.bpp, 8u);
}

TEST(SpriteTypes, RefuseWhatTheyDoNotRead)
{
    const struct {
        uint32 mode;
        rule which;
        uint64 value;
    } cases[] = {
        {54, rule::unknown_mode, 54},
        {22, rule::text_mode, 22},
        {9u << 27 | 90u << 14 | 90u << 1 | 1u, rule::jpeg_type, 9},
        {11u << 27 | 1u, rule::sprite_type, 11},
        {0x78000001u | 9u << 20, rule::jpeg_type, 9},
        {0x78000001u | 17u << 20, rule::ycbcr_type, 17},
        {0x78000001u | 18u << 20, rule::ycbcr_type, 18},
        {0x78000001u | 20u << 20, rule::sprite_type, 20},
        {0x78000001u | 0u << 20, rule::sprite_type, 0},
        // 5:6:5 pixels whose flags name the YCbCr family, or the misc one.
        {0x78000001u | 10u << 20 | 2u << 12, rule::ycbcr_type, 10},
        {0x78000001u | 10u << 20 | 1u << 12, rule::sprite_type, 10},
    };
    for (const auto& c : cases) {
        word_reading w;
        const broken_rule broken = read_mode_word(c.mode, &w);
        EXPECT_EQ(broken.which, c.which) << std::hex << c.mode;
        EXPECT_EQ(broken.values[0], c.value) << std::hex << c.mode;
    }
    // A RISC OS 5 word of type 7 reads as 32 bits, its flags aside.
    word_reading w;
    EXPECT_EQ(read_mode_word(0x78000001u | 7u << 20 | 3u << 14, &w).which, rule::none);
    EXPECT_EQ(w.pixels.bpp, 32u);
    EXPECT_FALSE(w.rgb_order);
    EXPECT_FALSE(w.alpha);
}

TEST(ShownPalettes, AreThoseRiscOsShows)
{
    // Few bits over eight: all ones is 255, the top bits again below.
    EXPECT_EQ(widened_level(31, 5), 255);
    EXPECT_EQ(widened_level(16, 5), 132);
    EXPECT_EQ(widened_level(1, 5), 8);
    EXPECT_EQ(widened_level(63, 6), 255);
    EXPECT_EQ(widened_level(32, 6), 130);
    EXPECT_EQ(widened_level(9, 4), 153);
    EXPECT_EQ(widened_level(1, 1), 255);
    EXPECT_EQ(widened_level(200, 8), 200);
    rgb_triple pal[256];
    ASSERT_EQ(shown_default_palette(2, pal), 4u);
    EXPECT_EQ(pal[2].red, 119);
    EXPECT_EQ(pal[1].red, 187);
    ASSERT_EQ(shown_default_palette(8, pal), 256u);
    // Levels n x 17: white, red's second bit (index bit 2), red's top bit
    // (bit 4), green's top (bit 6) and blue's (bit 7) with the tint bits.
    EXPECT_EQ(pal[255].red, 255);
    EXPECT_EQ(pal[255].blue, 255);
    EXPECT_EQ(pal[4].red, 68);
    EXPECT_EQ(pal[16].red, 136);
    EXPECT_EQ(pal[64].green, 136);
    EXPECT_EQ(pal[131].blue, 187);
    EXPECT_EQ(pal[131].red, 51);
    ASSERT_EQ(shown_default_palette(16, pal), 0u);
}

TEST(SpriteLayout, Lays24BitPixelsAcrossWords)
{
    spr_hdr h{};
    // Three words, 96 bits: four pixels; ending at bit 7 of the third
    // word, 72 bits: three.
    h.width_words = 2;
    h.last_bit = 31;
    EXPECT_EQ(visible_width(h, 24), 4);
    h.last_bit = 7;
    EXPECT_EQ(visible_width(h, 24), 3);
    h.last_bit = 6;
    EXPECT_EQ(visible_width(h, 24), 2);
    // The size rules hold for them: 44 + 3 words x 2 rows.
    h.first_offset = SPRITE_FIRST_OFFSET;
    h.height_lines = 1;
    h.image_offset = h.mask_offset = SPRITE_PALETTE_OFFSET;
    h.next_offset = SPRITE_PALETTE_OFFSET + 24;
    sprite_measure m;
    EXPECT_EQ(sized_broken_rule(h, 24, mask_kind::none, &m).which, rule::none);
    EXPECT_EQ(m.width, 2u);
    // With a one-bit mask of one word a row.
    h.mask_offset = h.image_offset + 24;
    h.next_offset += 8;
    EXPECT_EQ(sized_broken_rule(h, 24, mask_kind::one_bit, &m).which, rule::none);
}

TEST(SpriteLayout, PacksRowsIntoWords)
{
    EXPECT_EQ(pixel_mask_of(1), 1u);
    EXPECT_EQ(pixel_mask_of(4), 0xFu);
    EXPECT_EQ(pixel_mask_of(16), 0xFFFFu);
    EXPECT_EQ(pixel_mask_of(32), 0xFFFFFFFFu);
    EXPECT_EQ(pixels_per_word(2), 16u);
    EXPECT_EQ(words_for_pixels(32, 1), 1u);
    EXPECT_EQ(words_for_pixels(33, 1), 2u);
    EXPECT_EQ(words_for_pixels(5, 8), 2u);
    EXPECT_EQ(words_for_pixels(3, 32), 3u);
    EXPECT_EQ(words_for_pixels(uint64(1) << 32, 32), uint64(1) << 32);

    spr_hdr h{};
    h.width_words = 1;
    h.first_bit = 4;
    h.last_bit = 27;
    EXPECT_EQ(visible_width(h, 4), 16 - 1 - 1);
    EXPECT_EQ(row_words_of(h), 2u);
    h.height_lines = 2;
    uint64 plane = 0;
    ASSERT_TRUE(plane_bytes_of(h, &plane));
    EXPECT_EQ(plane, 24u);
    h.width_words = h.height_lines = 0xFFFFFFFF; // 2^32 x 2^32 words
    EXPECT_FALSE(plane_bytes_of(h, &plane));
}

TEST(SpriteLayout, FindsThePaletteBetweenHeaderAndImage)
{
    spr_hdr h{};
    for (const auto& [image, palette] : {std::pair<uint32, uint32>{0, 0}, {44, 0}, {52, 8}, {2092, 2048}}) {
        h.image_offset = image;
        EXPECT_EQ(palette_bytes_of(h), palette) << image;
    }
    EXPECT_EQ(palette_word_of({0x12, 0x34, 0x56}), 0x56341200u);
    const rgb_triple c = palette_colour_of(0x56341299u);
    EXPECT_EQ(c.red, 0x12);
    EXPECT_EQ(c.green, 0x34);
    EXPECT_EQ(c.blue, 0x56);
}

TEST(SpriteLayout, ReadsASpritesOwnHeaderFromItsBytes)
{
    sprite_recipe s;
    s.name = "fields";
    s.width_words = 2, s.height_lines = 1;
    s.first_bit = 8, s.last_bit = 23;
    s.mode = 0x981680B5u;
    s.mask = std::vector<uint32_t>(2, 0);
    palette_entry(&s.palette, 1, 2, 3);
    const bytes file = build_sprite(s);
    spr_hdr h{};
    read_sprite_fields(file.data() + SPRITE_START, &h);
    EXPECT_EQ(h.next_offset, 44u + 8 + 24 + 8);
    EXPECT_EQ(std::string(h.sprite_name), "fields");
    EXPECT_EQ(h.width_words, 2u);
    EXPECT_EQ(h.height_lines, 1u);
    EXPECT_EQ(h.first_bit, 8u);
    EXPECT_EQ(h.last_bit, 23u);
    EXPECT_EQ(h.image_offset, 52u);
    EXPECT_EQ(h.mask_offset, 52u + 24);
    EXPECT_EQ(h.mode, 0x981680B5u);
}

// The two readings of a mask: what the header states, for showing it, and
// what the hosts read, which leaves the add-on to refuse a word without a
// depth for its type.
TEST(SpriteMask, StatesAndReadsTheMaskOfEachWord)
{
    const struct {
        uint32 mode;
        mask_kind stated, read;
    } cases[] = {
        {28, mask_kind::image_depth, mask_kind::image_depth},
        {new_format_mode(4, 90, 90, false), mask_kind::one_bit, mask_kind::one_bit},
        {new_format_mode(4, 90, 90, true), mask_kind::alpha, mask_kind::alpha},
        {0x80000000u | 28, mask_kind::alpha, mask_kind::image_depth}, // the flag on an old mode
        {new_format_word(9, 90, 90, false), mask_kind::one_bit, mask_kind::image_depth},
        {new_format_word(15, 90, 90, true), mask_kind::alpha, mask_kind::image_depth},
    };
    for (const auto& c : cases) {
        spr_hdr h{};
        h.image_offset = 44;
        h.mask_offset = 60;
        h.mode = c.mode;
        EXPECT_EQ(stated_mask_kind(h), c.stated) << std::hex << c.mode;
        EXPECT_EQ(mask_kind_of(h), c.read) << std::hex << c.mode;
        h.mask_offset = h.image_offset;
        EXPECT_EQ(stated_mask_kind(h), mask_kind::none);
        EXPECT_EQ(mask_kind_of(h), mask_kind::none);
    }
}

TEST(SpriteMask, LaysMaskRowsOutInWholeWords)
{
    EXPECT_EQ(mask_bpp_of(mask_kind::one_bit, 8), 1u);
    EXPECT_EQ(mask_bpp_of(mask_kind::alpha, 8), 8u);
    EXPECT_EQ(mask_bpp_of(mask_kind::image_depth, 4), 4u);
    EXPECT_EQ(mask_row_words(mask_kind::one_bit, 32), 1u);
    EXPECT_EQ(mask_row_words(mask_kind::one_bit, 33), 2u);
    EXPECT_EQ(mask_row_words(mask_kind::alpha, 4), 1u);
    EXPECT_EQ(mask_row_words(mask_kind::alpha, 5), 2u);
    // A 4-bit row from its third pixel: the mask row holds the two before.
    spr_hdr h{};
    h.width_words = 0;
    h.first_bit = 8;
    h.last_bit = 31;
    EXPECT_EQ(mask_row_pixels(h, 4), 8u);
}

// The rules' answer for a header, and the add-on's for the same bytes.
bool addon_accepts(const bytes& file)
{
    BMemoryIO stream(file.data(), file.size());
    spr_hdr h;
    sprite_state s;
    return read_header(&stream, &h, &s);
}

broken_rule rules_answer(const bytes& file)
{
    spr_hdr h{};
    h.sprite_count = le32(file.data());
    h.first_offset = le32(file.data() + 4);
    h.free_offset = le32(file.data() + 8);
    read_sprite_fields(file.data() + SPRITE_START, &h);
    return first_broken_rule(h, h.mask_offset == h.image_offset ? mask_kind::none : mask_kind::image_depth);
}

TEST(SpriteRules, AgreeWithTheAddOnOnEveryRefusalCase)
{
    for (const refusal_case& c : refusal_cases()) {
        if (c.file.size() < SPRITE_HEADER_SIZE) continue; // refused before any rule
        const broken_rule broken = rules_answer(c.file);
        EXPECT_EQ(addon_accepts(c.file), broken.which == rule::none) << c.rule;
        // A word only hosts read breaks the add-on's rules, truncated or not.
        if (depth_of_mode(le32(c.file.data() + offsetof(spr_hdr, mode))) > 0) {
            EXPECT_EQ(broken.which == rule::none, c.truncated) << c.rule;
        }
    }
}

// A one-word sprite of `mode`: as large as it says at every depth.
bytes one_word_sprite(uint32 mode, bool masked)
{
    sprite_recipe s;
    s.mode = mode;
    s.image = {0x12345678};
    if (masked) s.mask = {0xFFFFFFFF};
    return build_sprite(s);
}

TEST(SpriteRules, ReadTheModeWordAsTheAddOnDoes)
{
    for (uint32 top = 0; top < 32; ++top)
        for (const uint32 low : {0u, 1u, 3u, 12u, 28u, 29u, 0x1680B5u, 0x07FFFFFFu})
            for (const bool masked : {false, true}) {
                const uint32 mode = top << MODE_SPRITE_TYPE.shift | low;
                const bytes file = one_word_sprite(mode, masked);
                const broken_rule broken = rules_answer(file);
                EXPECT_EQ(addon_accepts(file), broken.which == rule::none) << std::hex << mode;
                if (broken.which == rule::none) continue;
                // Refused for the word itself, which names the type in bits 27-30 or the mode.
                if (top == 0) {
                    EXPECT_TRUE(broken.which == rule::text_mode || broken.which == rule::unknown_mode);
                    EXPECT_EQ(broken.values[0], mode);
                } else {
                    EXPECT_EQ(broken.which, rule::sprite_type) << std::hex << mode;
                    EXPECT_EQ(broken.values[0], top % 16) << std::hex << mode;
                }
            }
}

// Headers made of the values at every rule's edges, in every mix: the
// add-on accepts exactly those that break no rule.
TEST(SpriteRules, AgreeWithTheAddOnOnHeadersAtEveryEdge)
{
    const uint32 modes[] = {0,
                            3,
                            12,
                            28,
                            29,
                            new_format_mode(16, 90, 90, false),
                            new_format_mode(32, 90, 90, true),
                            new_format_word(7, 90, 90, false),
                            new_format_word(8, 90, 90, false)};
    const uint32 words[] = {0, 1, 3, 0xFFFFF, 0xFFFFFF, 0x1000000, 0xFFFFFFFF};
    const uint32 bits[] = {0, 7, 20, 31, 32};
    const uint32 images[] = {0, 44, 52, 172, 556, 1068, 2092, 2093};
    std::mt19937 random(41);
    const auto pick = [&random](const auto& from) { return from[random() % std::size(from)]; };
    unsigned accepted = 0;
    for (int n = 0; n < 20000; ++n) {
        bytes file(SPRITE_HEADER_SIZE + SPRITE_MAX_PALETTE_BYTES + 8, 0);
        spr_hdr h{};
        h.first_offset = random() % 16 == 0 ? 20u : uint32(SPRITE_FIRST_OFFSET);
        h.mode = pick(modes);
        h.width_words = pick(words);
        h.height_lines = pick(words);
        h.first_bit = pick(bits);
        h.last_bit = pick(bits);
        h.image_offset = pick(images);
        h.mask_offset = random() % 2 == 0 ? h.image_offset : h.image_offset + 4;
        const int32 depth = depth_of_mode(h.mode);
        uint64 plane = 0, size = 0;
        const bool sized = depth > 0 && plane_bytes_of(h, &plane) &&
                           size_sum(&size, SPRITE_PALETTE_OFFSET, palette_bytes_of(h), plane,
                                    h.mask_offset == h.image_offset ? 0 : plane);
        // Mostly the true size, so that the later rules are reached.
        h.next_offset = sized && size <= 0xFFFFFFFF && random() % 8 != 0 ? uint32(size) : uint32(random());
        const uint32 fields[] = {h.sprite_count, h.first_offset, h.free_offset, h.next_offset};
        for (size_t k = 0; k < std::size(fields); ++k) put_le32(file.data() + 4 * k, fields[k]);
        const uint32 rest[] = {h.width_words,  h.height_lines, h.first_bit, h.last_bit,
                               h.image_offset, h.mask_offset,  h.mode};
        for (size_t k = 0; k < std::size(rest); ++k)
            put_le32(file.data() + offsetof(spr_hdr, width_words) + 4 * k, rest[k]);
        const bool none = rules_answer(file).which == rule::none;
        ASSERT_EQ(addon_accepts(file), none) << "header " << n;
        accepted += none;
    }
    EXPECT_GT(accepted, 100u); // the mix reaches acceptance, not only refusals
}

TEST(SpriteRules, KeepTheBitmapStreamsBounds)
{
    EXPECT_EQ(bitmap_size_rule(16777216, 1).which, rule::none);
    EXPECT_EQ(bitmap_size_rule(16777217, 1).which, rule::long_side);
    EXPECT_EQ(bitmap_size_rule(1, 16777217).which, rule::long_side);
    // 4 bytes a pixel in rows of whole 4-pixel groups, within 2^32 - 1.
    EXPECT_EQ(bitmap_size_rule(32768, 32767).which, rule::none);
    EXPECT_EQ(bitmap_size_rule(32768, 32768).which, rule::output_size);
    EXPECT_EQ(bitmap_size_rule(32765, 32768).which, rule::output_size);
    EXPECT_EQ(palette_broken_rule(8, 16 * 8).which, rule::none);
    EXPECT_EQ(palette_broken_rule(8, 17 * 8 - 1).which, rule::none); // the spare bytes count for nothing
    EXPECT_EQ(palette_broken_rule(8, 128 * 8).which, rule::palette_entries);
    EXPECT_EQ(palette_broken_rule(4, 128 * 8).which, rule::none);
    EXPECT_EQ(palette_broken_rule(8, 0).which, rule::none);
}

} // namespace
