// SPDX-License-Identifier: MIT
// Pictures made into sprites and files: the bytes as the format lays them,
// and round trips through a reader written from the format's rules and
// through the add-on as the hosts load it.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include <DataIO.h>
#include <GraphicsDefs.h>

#include "ShownPalettes.h"
#include "decode.h"
#include "settings_override.h"
#include "sprite_area.h"
#include "sprite_indices.h"
#include "sprite_maker.h"
#include "sprite_reference.h"
#include "sprite_saving.h"
#include "sprite_writer.h"
#include "test_support.h"

namespace {

// A picture of `colours` colours over width x height pixels (at least
// enough rows for each colour once); every fifth pixel transparent when
// `holes`.
picture test_picture(uint32 colours, uint32 width, bool holes, uint32 height = 0)
{
    picture p;
    p.image.width = width;
    p.image.height = height != 0 ? height : std::max<uint32>(3, (colours + width - 1) / width);
    p.image.pixels.resize(size_t(p.image.width) * p.image.height * 4);
    for (size_t i = 0; i < size_t(p.image.width) * p.image.height; ++i) {
        // Spread the colours over the cube so that 16 bits keeps them
        // apart where it can.
        const uint32 k = uint32(i % colours) * 2654435761u % 0x1000000u;
        uint8* px = &p.image.pixels[i * 4];
        px[0] = uint8(k), px[1] = uint8(k >> 8), px[2] = uint8(k >> 16);
        px[3] = holes && i % 5 == 2 ? 0 : 255;
    }
    return p;
}

bytes file_of(const std::vector<sprite_image>& sprites)
{
    sprite_area area;
    for (const sprite_image& s : sprites) {
        std::vector<unsigned char> b;
        EXPECT_EQ(write_sprite(s, &b).message, "");
        area.sprites.push_back(b);
    }
    std::vector<unsigned char> out;
    EXPECT_EQ(join_sprite_file(area, &out).message, "");
    return out;
}

// A saver's writes, added to `file`.
std::function<bool(const void*, size_t)> appending(std::vector<unsigned char>* file)
{
    return [file](const void* b, size_t n) {
        file->insert(file->end(), static_cast<const uint8*>(b), static_cast<const uint8*>(b) + n);
        return true;
    };
}

// The picture as a reader should show it: hidden pixels 0, 0, 0, 0.
std::vector<uint8> shown_pixels(const rgba_bitmap& image)
{
    std::vector<uint8> out = image.pixels;
    for (size_t i = 0; i < out.size(); i += 4)
        if (out[i + 3] < mask_threshold)
            std::fill_n(&out[i], 4, uint8(0));
        else
            out[i + 3] = 255;
    return out;
}

size_t shown_colours(const rgba_bitmap& image)
{
    std::set<uint32> seen;
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        if (image.pixels[i + 3] >= mask_threshold)
            seen.insert(uint32(image.pixels[i]) | uint32(image.pixels[i + 1]) << 8 |
                        uint32(image.pixels[i + 2]) << 16);
    return seen.size();
}

std::vector<rgb_triple> default_palette(uint32 depth)
{
    // RISC OS's own colours, which a sprite without a palette shows in.
    std::vector<rgb_triple> pal(256);
    pal.resize(shown_default_palette(depth, pal.data()));
    return pal;
}

rgb_triple nearest(const std::vector<rgb_triple>& pal, const uint8* p)
{
    long best = -1;
    rgb_triple out{};
    for (const rgb_triple& e : pal) {
        const long d = long(p[0] - e.red) * (p[0] - e.red) + long(p[1] - e.green) * (p[1] - e.green) +
                       long(p[2] - e.blue) * (p[2] - e.blue);
        if (best < 0 || d < best) best = d, out = e;
    }
    return out;
}

class Making : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        const int32 full_colour = B_RGBA32;
        ASSERT_EQ(load_addon_in_space(addon_path, &full_colour, &translator).message, "");
    }
    static void TearDownTestSuite() { translator.Unload(); }

    // The file's first sprite through the add-on as the hosts load it.
    static rgba_bitmap through_host(const bytes& file)
    {
        BMemoryIO in(file.data(), file.size());
        rgba_bitmap out;
        const result r = decode_to_rgba(translator, in, "made", &out);
        EXPECT_EQ(r.what, outcome::ok) << r.message;
        return out;
    }

    static AddOn translator;
};
AddOn Making::translator;

struct form_case {
    const char* label;
    sprite_form form;
};

std::vector<form_case> table_forms()
{
    std::vector<form_case> forms;
    forms.push_back({"default", {}});
    for (uint32 d : {1u, 2u, 4u, 8u, 16u, 32u}) {
        sprite_form f;
        f.depth = d;
        forms.push_back({d == 1    ? "depth 1"
                         : d == 2  ? "depth 2"
                         : d == 4  ? "depth 4"
                         : d == 8  ? "depth 8"
                         : d == 16 ? "depth 16"
                                   : "depth 32",
                         f});
    }
    for (int32 m : {12, 20, 28}) {
        sprite_form f;
        f.mode = m;
        forms.push_back({m == 12 ? "mode 12" : m == 20 ? "mode 20" : "mode 28", f});
    }
    sprite_form standard;
    standard.palette = palette_choice::standard;
    forms.push_back({"palette default", standard});
    standard.depth = 4;
    forms.push_back({"palette default, depth 4", standard});
    standard.dither = true;
    forms.push_back({"palette default, depth 4, dither", standard});
    return forms;
}

// Every picture of the table in every form: refused where its colours do
// not fit, else read back the same by the reference reader and, where the
// add-on reads that form, by the hosts' decoding.
TEST_F(Making, RoundTripTable)
{
    for (uint32 colours : {2u, 4u, 16u, 200u, 70000u})
        for (bool holes : {false, true})
            for (uint32 width : {1u, 31u, 32u, 33u, 65u})
                for (const form_case& fc : table_forms()) {
                    SCOPED_TRACE(std::to_string(colours) + " colours, width " + std::to_string(width) +
                                 (holes ? ", transparent pixels, " : ", opaque, ") + fc.label);
                    picture pic = test_picture(colours, width, holes);
                    if (fc.form.mode == 12) pic.x_density = 90, pic.y_density = 45, pic.per_inch = true;
                    const size_t have = shown_colours(pic.image);
                    const uint32 depth =
                        fc.form.mode >= 0 ? uint32(bpp_of_mode[fc.form.mode]) : fc.form.depth;
                    sprite_image sprite;
                    const result r = make_sprite(pic, fc.form, "made", "pic.png", &sprite);
                    const bool own = fc.form.palette == palette_choice::own;
                    if (own && depth != 0 && depth <= 8 && have > (size_t(1) << depth)) {
                        EXPECT_EQ(r.what, outcome::unsupported);
                        EXPECT_NE(r.message.find("colours, more than the"), std::string::npos) << r.message;
                        continue;
                    }
                    ASSERT_EQ(r.what, outcome::ok) << r.message;
                    if (depth != 0) {
                        EXPECT_EQ(sprite.bpp, depth);
                    }
                    if (own && depth == 0) {
                        const uint32 least = have <= 2     ? 1
                                             : have <= 4   ? 2
                                             : have <= 16  ? 4
                                             : have <= 256 ? 8
                                                           : 32;
                        EXPECT_EQ(sprite.bpp, least);
                    }
                    const bytes file = file_of({sprite});
                    std::vector<written_sprite> read;
                    std::string why;
                    ASSERT_TRUE(reference_read(file, &read, &why)) << why;
                    ASSERT_EQ(read.size(), 1u);
                    const written_sprite& got = read[0];
                    EXPECT_EQ(got.name, "made");
                    ASSERT_EQ(got.width, pic.image.width);
                    ASSERT_EQ(got.height, pic.image.height);
                    EXPECT_EQ(got.masked, holes);
                    const std::vector<uint8> want = shown_pixels(pic.image);
                    if (own && sprite.bpp != 16) {
                        EXPECT_EQ(got.rgba, want);
                    } else if (own) {
                        // Five bits a channel: the nearest of 32 levels.
                        for (size_t i = 0; i < want.size(); ++i)
                            ASSERT_LE(std::abs(int(got.rgba[i]) - int(want[i])), 4) << "byte " << i;
                    } else {
                        const std::vector<rgb_triple> pal = default_palette(sprite.bpp);
                        EXPECT_TRUE(sprite.palette.empty()) << "a default palette is not written";
                        for (size_t i = 0; i < want.size(); i += 4) {
                            if (want[i + 3] == 0) {
                                ASSERT_EQ(got.rgba[i + 3], 0);
                                continue;
                            }
                            const rgb_triple n = nearest(pal, &want[i]);
                            const uint8* g = &got.rgba[i];
                            if (!fc.form.dither) {
                                ASSERT_TRUE(g[0] == n.red && g[1] == n.green && g[2] == n.blue)
                                    << "pixel " << i / 4;
                            } else {
                                const bool in_palette =
                                    std::any_of(pal.begin(), pal.end(), [&](rgb_triple e) {
                                        return g[0] == e.red && g[1] == e.green && g[2] == e.blue;
                                    });
                                ASSERT_TRUE(in_palette) << "pixel " << i / 4;
                            }
                        }
                    }
                    // The hosts read every form, new-format masks included.
                    const rgba_bitmap host = through_host(file);
                    ASSERT_EQ(host.width, got.width);
                    ASSERT_EQ(host.height, got.height);
                    EXPECT_EQ(host.pixels, got.rgba);
                }
}

// An indexed picture keeps its palette whole and in its order where it
// fits, so that its colour numbers stay; else its colours as met.
TEST_F(Making, IndexedPicturesKeepTheirPalette)
{
    picture pic;
    for (uint32 k = 0; k < 16; ++k) {
        const rgb_triple c = def_pal_4bpp[15 - k];
        pic.palette.push_back(uint32(c.red) | uint32(c.green) << 8 | uint32(c.blue) << 16);
    }
    const uint32 used[] = {3, 7, 15, 7};
    pic.image.width = 4;
    pic.image.height = 1;
    for (uint32 k : used)
        pic.image.pixels.insert(pic.image.pixels.end(), {uint8(pic.palette[k]), uint8(pic.palette[k] >> 8),
                                                         uint8(pic.palette[k] >> 16), 255});
    sprite_image s;
    ASSERT_EQ(make_sprite(pic, {}, "idx", "idx.png", &s).what, outcome::ok);
    EXPECT_EQ(s.bpp, 4u);
    EXPECT_EQ(s.pixels, (std::vector<uint32>{3, 7, 15, 7}));
    ASSERT_EQ(s.palette.size(), 16u);
    for (uint32 k = 0; k < 16; ++k) EXPECT_EQ(s.palette[k], pic.palette[k] << 8) << k;
    const bytes file = file_of({s});
    EXPECT_EQ(through_host(file).pixels, shown_pixels(pic.image));

    sprite_form two;
    two.depth = 2;
    ASSERT_EQ(make_sprite(pic, two, "idx", "idx.png", &s).what, outcome::ok);
    EXPECT_EQ(s.pixels, (std::vector<uint32>{0, 1, 2, 1})) << "16 entries do not fit 2 bits: colours as met";
    EXPECT_EQ(through_host(file_of({s})).pixels, shown_pixels(pic.image));
}

// Dithering keeps a flat colour's average where the nearest colour alone
// cannot: a mid grey in 1 bit comes out about half black, half white.
TEST_F(Making, DitherKeepsTheAverage)
{
    picture pic;
    pic.image.width = 64;
    pic.image.height = 64;
    pic.image.pixels.assign(64 * 64 * 4, 128);
    for (size_t i = 3; i < pic.image.pixels.size(); i += 4) pic.image.pixels[i] = 255;
    sprite_form form;
    form.depth = 1;
    form.palette = palette_choice::standard;
    form.dither = true;
    sprite_image s;
    ASSERT_EQ(make_sprite(pic, form, "grey", "grey.png", &s).what, outcome::ok);
    const size_t black = size_t(std::count(s.pixels.begin(), s.pixels.end(), 1u));
    EXPECT_NEAR(double(black) / double(s.pixels.size()), 0.5, 0.02);
    form.dither = false;
    ASSERT_EQ(make_sprite(pic, form, "grey", "grey.png", &s).what, outcome::ok);
    EXPECT_EQ(std::count(s.pixels.begin(), s.pixels.end(), s.pixels[0]), long(s.pixels.size()));
}

// The bytes as RISC OS lays them: a 3 x 2 picture of three colours, one
// pixel transparent, in the new format with its one-bit mask, and with an
// alpha mask; and in mode 12 with its mask at the image's depth.
TEST_F(Making, MaskedLayoutBytes)
{
    picture pic;
    pic.image.width = 3;
    pic.image.height = 2;
    pic.image.pixels = {255, 0, 0, 255, 0,   255, 0, 255, 0, 0,   255, 255, //
                        0,   0, 0, 0,   255, 0,   0, 255, 0, 255, 0,   100};
    sprite_image s;
    ASSERT_EQ(make_sprite(pic, {}, "dot", "dot.png", &s).what, outcome::ok);
    const bytes one_bit = file_of({s});
    // Header: one sprite at 16, free at the end.
    const std::vector<uint32_t> words = {
        1, 16, 4 + 12 + 44 + 32 + 8 + 8,           // count, first, free (4 + file size)
        44 + 32 + 8 + 8,                           // next_offset: header, 4 colours, image, mask
        0x00746f64, 0, 0,                          // "dot"
        0, 1, 0, 5,                                // one word a row, 2 rows, bits 0-5 of 2 bpp
        44 + 32, 44 + 32 + 8,                      // image, mask
        (2u << 27) | (90u << 14) | (90u << 1) | 1, // 2 bpp at 90 x 90 dpi
        // Palette: red, green, blue in order met, each twice; the fourth unused.
        0x0000FF00, 0x0000FF00, 0x00FF0000, 0x00FF0000, 0xFF000000, 0xFF000000, 0, 0,
        // Image: 0 1 2 / then 0 for each hidden pixel, 0 for red: 2 bits
        // each from the low end.
        0x24, 0x00,
        // Mask: a bit a pixel, rows of whole words; the semi-transparent
        // pixel (alpha 100) is hidden without an alpha mask.
        0x7, 0x2};
    std::vector<uint32_t> got(one_bit.size() / 4);
    for (size_t i = 0; i < got.size(); ++i)
        got[i] = uint32_t(one_bit[i * 4]) | uint32_t(one_bit[i * 4 + 1]) << 8 |
                 uint32_t(one_bit[i * 4 + 2]) << 16 | uint32_t(one_bit[i * 4 + 3]) << 24;
    // The free offset counts 4 bytes before the file.
    std::vector<uint32_t> expected = words;
    expected[2] = uint32_t(one_bit.size() + 4);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(one_bit.size(), 12u + 44 + 32 + 8 + 8);

    sprite_form alpha;
    alpha.alpha = true;
    ASSERT_EQ(make_sprite(pic, alpha, "dot", "dot.png", &s).what, outcome::ok);
    const bytes with_alpha = file_of({s});
    ASSERT_EQ(with_alpha.size(), 12u + 44 + 32 + 8 + 8);
    // Bit 31 says the mask is alpha; a byte a pixel, 3 bytes in one word.
    EXPECT_EQ(with_alpha[12 + 40 + 3] & 0x80, 0x80);
    const size_t mask_at = 12 + 44 + 32 + 8;
    EXPECT_EQ(bytes(with_alpha.begin() + mask_at, with_alpha.end()),
              (bytes{255, 255, 255, 0, 0, 255, 100, 0}));
    std::vector<written_sprite> read;
    std::string why;
    ASSERT_TRUE(reference_read(with_alpha, &read, &why)) << why;
    EXPECT_EQ(read[0].rgba[5 * 4 + 3], 100);
    EXPECT_EQ(read[0].rgba[5 * 4 + 1], 255);

    // Mode 12, square pixels: rows halve, so the picture keeps its shape;
    // the nearer row of each pair is the second.
    sprite_form mode12;
    mode12.mode = 12;
    ASSERT_EQ(make_sprite(pic, mode12, "dot", "dot.png", &s).what, outcome::ok);
    EXPECT_EQ(s.height, 1u);
    EXPECT_EQ(s.mode, 12u);
    const bytes old = file_of({s});
    // Mask at the image's depth: 0xF for the one shown pixel, red.
    ASSERT_EQ(old.size(), 12u + 44 + 16 * 8 + 4 + 4);
    EXPECT_EQ(bytes(old.end() - 4, old.end()), (bytes{0xF0, 0, 0, 0}));
}

// The old screen modes come back as the add-on's Identify takes them, at
// the same pixels; a picture of square pixels keeps its shape in each.
// An indexed sprite's colour numbers, read through the add-on, are the
// values the writer put in it, and its palette the colours the add-on
// shows for them; in every form with numbers, masked or not.
TEST_F(Making, ColourNumbersThroughTheAddOn)
{
    std::vector<std::pair<const char*, sprite_form>> forms;
    sprite_form f;
    forms.push_back({"own palette", f});
    f.depth = 8;
    forms.push_back({"8 bits, own palette", f});
    f = {};
    f.palette = palette_choice::standard, f.depth = 4, f.dither = true;
    forms.push_back({"default 16 colours", f});
    f = {};
    f.mode = 12;
    forms.push_back({"mode 12", f});
    f = {};
    f.palette = palette_choice::standard, f.depth = 8, f.alpha = true;
    forms.push_back({"default 256 colours, alpha", f});
    for (uint32 colours : {2u, 3u, 12u, 200u}) {
        const picture pic = test_picture(colours, 21, true, 7);
        for (const auto& [label, form] : forms) {
            SCOPED_TRACE(std::string(label) + ", " + std::to_string(colours) + " colours");
            sprite_image s;
            if (make_sprite(pic, form, "numbered", "pic.png", &s).what != outcome::ok) continue;
            const bytes file = file_of({s});
            indexed_pixels got;
            const result r = indexed_pixels_of(translator, file, "made", in_process_memory_budget, &got);
            ASSERT_EQ(r.what, outcome::ok) << r.message;
            ASSERT_EQ(got.palette.size(), size_t(1) << s.bpp);
            ASSERT_EQ(got.indices.size(), s.pixels.size());
            const rgba_bitmap shown = through_host(file);
            for (size_t i = 0; i < s.pixels.size(); ++i) {
                EXPECT_EQ(got.indices[i], s.pixels[i]) << "pixel " << i;
                if (shown.pixels[i * 4 + 3] == 0) continue;
                const rgb_triple c = got.palette[got.indices[i]];
                EXPECT_EQ((std::vector<uint8>{c.red, c.green, c.blue}),
                          (std::vector<uint8>(shown.pixels.begin() + long(i * 4),
                                              shown.pixels.begin() + long(i * 4 + 3))))
                    << "pixel " << i;
            }
        }
    }
    // Full colour has no numbers; a sprite cut short is refused, not read
    // past its end.
    sprite_form deep;
    deep.depth = 32;
    sprite_image s;
    ASSERT_EQ(make_sprite(test_picture(3, 5, false, 5), deep, "deep", "pic.png", &s).what, outcome::ok);
    indexed_pixels none;
    EXPECT_EQ(indexed_pixels_of(translator, file_of({s}), "made", in_process_memory_budget, &none).what,
              outcome::ok);
    EXPECT_TRUE(none.indices.empty());
    sprite_image small;
    ASSERT_EQ(make_sprite(test_picture(3, 30, false, 9), {}, "cut", "pic.png", &small).what, outcome::ok);
    bytes cut = file_of({small});
    cut.resize(cut.size() - 8);
    EXPECT_NE(indexed_pixels_of(translator, cut, "made", in_process_memory_budget, &none).what, outcome::ok);
}

TEST_F(Making, OldModesThroughTheAddOn)
{
    const picture pic = test_picture(16, 34, true, 34);
    for (int32 mode : {12, 20, 28}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        sprite_form form;
        form.mode = mode;
        sprite_image s;
        ASSERT_EQ(make_sprite(pic, form, "icon", "icon.png", &s).what, outcome::ok);
        EXPECT_EQ(s.width, 34u);
        EXPECT_EQ(s.height, mode == 12 ? 17u : 34u);
        EXPECT_EQ(s.mask, mask_kind::image_depth);
        const bytes file = file_of({s});
        BMemoryIO in(file.data(), file.size());
        translator_info info;
        ASSERT_EQ(translator.identify(&in, nullptr, nullptr, &info, 0), B_OK);
        std::vector<written_sprite> read;
        std::string why;
        ASSERT_TRUE(reference_read(file, &read, &why)) << why;
        const rgba_bitmap host = through_host(file);
        EXPECT_EQ(host.pixels, read[0].rgba);
        // Each row is one of the picture's.
        for (uint32 y = 0; y < s.height; ++y) {
            const uint32 from = mode == 12 ? 2 * y + 1 : y;
            const std::vector<uint8> want = shown_pixels(pic.image);
            EXPECT_TRUE(std::equal(read[0].rgba.begin() + y * 34 * 4, read[0].rgba.begin() + (y + 1) * 34 * 4,
                                   want.begin() + from * 34 * 4))
                << "row " << y;
        }
    }
}

// RISC OS 5's pixels: 5:6:5 and 4:4:4:4 in 16 bits, and the alpha in the
// top bits of 32-bit and 4:4:4:4 pixels, each in RISC OS 5's mode word
// (&78000001, the type in bits 20-26, eigen factors in 4-7, the alpha
// flag bit 15, an 8-bit mask bit 31); the pixels red from the lowest bits.
TEST(MakingForm, RiscOs5Pixels)
{
    picture pic;
    pic.image.width = 4, pic.image.height = 1;
    pic.image.pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255};
    struct riscos5_case {
        const char* what;
        uint32 type;
        bool alpha, in_pixels;
        uint32 x_dpi, y_dpi;
        uint32 mode;
        mask_kind mask;
        std::vector<uint32> pixels;
    } cases[] = {
        {"5:6:5", 10, false, false, 0, 0, 0x78A00051, mask_kind::one_bit, {0x001F, 0x07E0, 0, 0xFFFF}},
        {"5:6:5, alpha mask",
         10,
         true,
         true,
         0,
         0,
         0xF8A00051,
         mask_kind::alpha,
         {0x001F, 0x07E0, 0, 0xFFFF}},
        {"4:4:4:4", 16, false, false, 0, 0, 0x79000051, mask_kind::one_bit, {0x000F, 0x00F0, 0, 0x0FFF}},
        {"4:4:4:4, alpha", 16, true, true, 180, 45, 0x79008081, mask_kind::none, {0xF00F, 0x80F0, 0, 0xFFFF}},
        {"8:8:8:8, alpha",
         0,
         true,
         true,
         0,
         0,
         0x78608051,
         mask_kind::none,
         {0xFF0000FF, 0x8000FF00, 0, 0xFFFFFFFF}},
        // Dots per inch the word cannot state keep the alpha in the mask.
        {"8:8:8:8, alpha at 300 dpi",
         0,
         true,
         true,
         300,
         300,
         0xB04B0259,
         mask_kind::alpha,
         {0x0000FF, 0x00FF00, 0, 0xFFFFFF}},
        {"8:8:8:8, alpha mask",
         0,
         true,
         false,
         0,
         0,
         0xB01680B5,
         mask_kind::alpha,
         {0x0000FF, 0x00FF00, 0, 0xFFFFFF}},
    };
    for (const riscos5_case& c : cases) {
        sprite_form f;
        f.rgb_type = c.type;
        f.depth = c.type == 0 ? 32 : 0;
        f.alpha = c.alpha, f.alpha_in_pixels = c.in_pixels;
        f.x_dpi = c.x_dpi, f.y_dpi = c.y_dpi;
        ASSERT_EQ(form_problem(f), "") << c.what;
        sprite_image s;
        ASSERT_EQ(make_sprite(pic, f, "p", "p.png", &s).what, outcome::ok) << c.what;
        EXPECT_EQ(s.mode, c.mode) << c.what << std::hex << " " << s.mode;
        EXPECT_EQ(s.mask, c.mask) << c.what;
        EXPECT_EQ(s.pixels, c.pixels) << c.what;
    }
    // Each level of 4, 5 and 6 bits comes back from its widening to 8.
    const struct {
        uint32 type, bits, channel, shift;
    } channels[] = {{16, 4, 0, 0}, {5, 5, 0, 0}, {10, 6, 1, 5}};
    for (const auto& ch : channels)
        for (uint32 v = 0; v < (1u << ch.bits); ++v) {
            picture one;
            one.image.width = one.image.height = 1;
            one.image.pixels = {0, 0, 0, 255};
            one.image.pixels[ch.channel] = widened_level(v, ch.bits);
            sprite_form f;
            f.rgb_type = ch.type;
            sprite_image s;
            ASSERT_EQ(make_sprite(one, f, "p", "p.png", &s).what, outcome::ok);
            EXPECT_EQ(s.pixels[0], v << ch.shift) << ch.bits << " bits, " << v;
        }
    // What RISC OS 5's pixels cannot be.
    const struct {
        uint32 type, depth;
        int32 mode;
        uint32 dpi;
        const char* says;
    } refused[] = {
        {10, 8, -1, 0, "5:6:5 pixels take 16 bits, not 8"},
        {16, 0, 12, 0, "a screen mode's pixels are its own, not 4:4:4:4"},
        {10, 0, -1, 300, "RISC OS 5's 5:6:5 sprites state 180, 90, 45 or 22 dots per inch, not 300 x 300"},
        {8, 0, -1, 0, "the pixels are 1555, 8888, 565 or 4444"},
        {3, 0, -1, 0, "the pixels are 1555"},
    };
    for (const auto& r : refused) {
        sprite_form f;
        f.rgb_type = r.type, f.depth = r.depth, f.mode = r.mode, f.x_dpi = f.y_dpi = r.dpi;
        EXPECT_NE(form_problem(f).find(r.says), std::string::npos) << form_problem(f);
    }
    EXPECT_EQ(rgb_type_named("565")->type, 10u);
    EXPECT_EQ(rgb_type_named("4444")->type, 16u);
    EXPECT_EQ(rgb_type_named("888"), nullptr);
}

// Dots per inch: a pHYs of 3544 x 1772 a metre is RISC OS's 90 x 45, kept
// as it is; other densities keep their proportions at 90 dpi.
TEST(MakingForm, DotsPerInch)
{
    struct dpi_case {
        double x, y;
        bool per_inch;
        uint32 want_x, want_y, rows;
    } cases[] = {
        {0, 0, false, 90, 90, 4},      {3544 * 0.0254, 1772 * 0.0254, true, 90, 45, 4},
        {180, 180, true, 180, 180, 4}, {300, 300, true, 90, 90, 4},
        {2, 1, false, 90, 45, 4},      {1, 2, false, 45, 90, 4},
    };
    for (const dpi_case& c : cases) {
        picture pic = test_picture(2, 4, false, 4);
        pic.x_density = c.x, pic.y_density = c.y, pic.per_inch = c.per_inch;
        sprite_image s;
        ASSERT_EQ(make_sprite(pic, {}, "d", "d.png", &s).what, outcome::ok);
        EXPECT_EQ((s.mode >> 1) & 0x1FFF, c.want_x) << c.x << " x " << c.y;
        EXPECT_EQ((s.mode >> 14) & 0x1FFF, c.want_y) << c.x << " x " << c.y;
        EXPECT_EQ(s.height, c.rows);
    }
    // --dpi 90x45 on square pixels: rows halve to keep the shape; as they
    // are, the dots per inch are only stated. A mode the same.
    const picture pic = test_picture(2, 4, false, 4);
    sprite_form f;
    f.x_dpi = 90, f.y_dpi = 45;
    sprite_image s;
    ASSERT_EQ(make_sprite(pic, f, "d", "d.png", &s).what, outcome::ok);
    EXPECT_EQ(s.height, 2u);
    f.pixels = pixel_fit::as_is;
    ASSERT_EQ(make_sprite(pic, f, "d", "d.png", &s).what, outcome::ok);
    EXPECT_EQ(s.height, 4u);
    EXPECT_EQ((s.mode >> 14) & 0x1FFF, 45u);
    sprite_form mode;
    mode.mode = 2; // pixels twice as wide: rows would double
    mode.pixels = pixel_fit::as_is;
    ASSERT_EQ(make_sprite(pic, mode, "d", "d.png", &s).what, outcome::ok);
    EXPECT_EQ(s.height, 4u);
    uint32 w = 0, h = 0;
    made_size(pic, mode, &w, &h);
    EXPECT_EQ(h, 4u);
    mode.pixels = pixel_fit::keep_shape;
    made_size(pic, mode, &w, &h);
    EXPECT_EQ(h, 8u);
}

// What no picture can be made into, said before any pixel is looked at.
TEST(MakingForm, Refusals)
{
    struct refusal {
        sprite_form form;
        const char* words;
    };
    std::vector<refusal> cases;
    sprite_form f;
    f.depth = 3;
    cases.push_back({f, "a depth is"});
    f = {};
    f.mode = 3;
    cases.push_back({f, "no screen mode"});
    f.mode = 12, f.depth = 8;
    cases.push_back({f, "has 4 bits"});
    f = {};
    f.mode = 12, f.alpha = true;
    cases.push_back({f, "no alpha mask"});
    f = {};
    f.mode = 20, f.x_dpi = f.y_dpi = 90;
    cases.push_back({f, "not both"});
    f = {};
    f.depth = 32, f.palette = palette_choice::standard;
    cases.push_back({f, "up to 8 bits"});
    f = {};
    f.dither = true;
    cases.push_back({f, "dithering"});
    for (const refusal& c : cases)
        EXPECT_NE(form_problem(c.form).find(c.words), std::string::npos) << c.words;
    EXPECT_EQ(form_problem({}), "");
}

// Where a refusal points to the options, each host's words for them: the
// same rule, the command line's flags or another host's terms.
TEST(MakingForm, RefusalsInEachHostsTerms)
{
    const form_terms fields = {"mode or dpi", "alpha", "a greater depth", "palette 'default'", "dithering"};
    sprite_form f;
    f.mode = 20, f.x_dpi = f.y_dpi = 90;
    EXPECT_NE(form_problem(f).find("give --mode or --dpi, not both"), std::string::npos);
    EXPECT_NE(form_problem(f, fields).find("give mode or dpi, not both"), std::string::npos);
    f = {};
    f.mode = 12, f.alpha = true;
    EXPECT_NE(form_problem(f).find("--alpha needs"), std::string::npos);
    EXPECT_EQ(form_problem(f, fields).find("--"), std::string::npos);
    f = {};
    f.mode = 12, f.depth = 8;
    EXPECT_NE(form_problem(f, fields).find("give dithering for a picture of more colours than its 16"),
              std::string::npos)
        << form_problem(f, fields);

    // Too many colours: in a screen mode only its default ones, dithered,
    // can hold them; else a greater depth too.
    const picture many = test_picture(40, 8, false, 8);
    sprite_image s;
    sprite_form mode12;
    mode12.mode = 12;
    const result in_mode = make_sprite(many, mode12, "many", "many.png", &s, fields);
    EXPECT_EQ(in_mode.what, outcome::unsupported);
    EXPECT_NE(in_mode.message.find("give dithering for the nearest colours"), std::string::npos)
        << in_mode.message;
    EXPECT_EQ(in_mode.message.find("depth"), std::string::npos) << in_mode.message;
    sprite_form four;
    four.depth = 4;
    const result at_depth = make_sprite(many, four, "many", "many.png", &s);
    EXPECT_NE(at_depth.message.find("give a greater --depth, or --palette default"), std::string::npos)
        << at_depth.message;
}

TEST(MakingForm, Names)
{
    std::string name;
    EXPECT_EQ(sprite_name_of("!MyApp", &name).what, outcome::ok);
    EXPECT_EQ(name, "!myapp");
    EXPECT_EQ(sprite_name_of("twelve_chars", &name).what, outcome::ok);
    for (const char* bad : {"", "thirteen_char", "two words", "caf\xc3\xa9", "tab\there"}) {
        const result r = sprite_name_of(bad, &name);
        EXPECT_EQ(r.what, outcome::unsupported) << bad;
        EXPECT_FALSE(r.message.empty());
    }
    EXPECT_TRUE(same_sprite_name("Icon", "icON"));
    EXPECT_FALSE(same_sprite_name("icon", "icons"));
}

// Names given as text, as printable_name shows them: RISC OS Latin-1
// bytes beyond ASCII, and back.
TEST(MakingForm, NamesAsText)
{
    std::string name;
    ASSERT_EQ(sprite_name_of_text("\xc2\xa3"
                                  "A\xe2\x80\xa6",
                                  &name)
                  .message,
              ""); // "£A…"
    EXPECT_EQ(name, "\xa3"
                    "a\x8c");
    EXPECT_EQ(printable_name(name), "\xc2\xa3"
                                    "a\xe2\x80\xa6");
    ASSERT_EQ(sprite_name_of_text("\xc5\xb5\xe2\x82\xac", &name).message, ""); // "ŵ€"
    EXPECT_EQ(name, "\x82\x80");
    for (const char* bad : {"", "a\xf0\x9f\x98\x80", "two words",
                            "no\xc2\xa0"
                            "break",
                            "\xc4\x80", "\xc3", "\xe0\x80\xaf", "a\x7f", "thirteen_char", "\xed\xa0\x80"}) {
        const result r = sprite_name_of_text(bad, &name);
        EXPECT_EQ(r.what, outcome::unsupported) << bad;
        EXPECT_FALSE(r.message.empty());
    }
    std::string bytes;
    EXPECT_TRUE(riscos_latin1_of(std::string("a\0b", 3), &bytes));
    EXPECT_EQ(bytes, std::string("a\0b", 3));
    EXPECT_NE(sprite_name_of_text(std::string("a\0b", 3), &name).what, outcome::ok);
}

// Sizes the format's 32-bit offsets cannot reach are refused by
// arithmetic, not by trying to allocate them.
TEST(MakingForm, TooLarge)
{
    EXPECT_GT(sprite_size_of(65536, 65536, 32, 0, mask_kind::none), max_sprite_bytes);
    EXPECT_LE(sprite_size_of(32768, 32767, 32, 0, mask_kind::none), max_sprite_bytes);
    sprite_image s;
    s.width = 65536, s.height = 65536, s.bpp = 32;
    std::vector<unsigned char> out;
    EXPECT_NE(write_sprite(s, &out).what, outcome::ok);
}

// What the readers refuse, the writer does not make: a side past 2^24, or
// a bitmap stream of more than 4 GiB, in the readers' own words.
TEST(MakingForm, WhatTheReadersRefuse)
{
    const struct {
        uint32 width, height;
        const char* words;
    } cases[] = {
        {16777217, 1, "16777217 x 1 pixels: a bitmap stream states no side longer than 16777216"},
        {1, 16777217, "1 x 16777217 pixels: a bitmap stream states no side longer than 16777216"},
        {65536, 16385, "65536 x 16385 pixels would make a bitmap stream of more than 4 GiB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sprite_size_problem(c.width, c.height, 1, 0, mask_kind::none), c.words);
        // A picture of that size, read no further than its header.
        picture_rows rows;
        rows.about.image.width = c.width;
        rows.about.image.height = c.height;
        rows.rewind = [] { return fail(outcome::unreadable, "pic", "its rows were read"); };
        std::vector<unsigned char> out;
        const result r = make_sprite_bytes(rows, {}, "p", "pic", {}, 0, &out, nullptr);
        EXPECT_EQ(r.what, outcome::too_large);
        EXPECT_EQ(r.message, std::string("pic: too large: ") + c.words);
    }
    EXPECT_EQ(sprite_size_problem(16777216, 1, 1, 0, mask_kind::none), "");
}

// The options the hosts inside other programs take as text.
TEST(Saving, OptionsNamesAndBudget)
{
    struct option_case {
        const char* key;
        const char* value;
        bool ok;
    } cases[] = {
        {"depth", "4", true},         {"depth", "x", false},      {"depth", "64", false},
        {"mode", "12", true},         {"mode", "-1", false},      {"dpi", "180", true},
        {"dpi", "90x45", true},       {"dpi", "0", false},        {"dpi", "90x", false},
        {"palette", "default", true}, {"palette", "mine", false}, {"dither", "yes", true},
        {"alpha", "maybe", false},    {"quality", "90", false},
    };
    for (const option_case& c : cases) {
        sprite_form form;
        const result r = set_form_option(c.key, c.value, &form);
        EXPECT_EQ(r.what == outcome::ok, c.ok) << c.key << " " << c.value;
        EXPECT_EQ(r.message.empty(), c.ok) << r.message;
    }
    sprite_form form;
    std::string why;
    ASSERT_EQ(set_form_option("dpi", "90x45", &form).what, outcome::ok);
    EXPECT_EQ(form.x_dpi, 90u);
    EXPECT_EQ(form.y_dpi, 45u);

    EXPECT_EQ(sprite_name_from("My Picture"), "my_picture");
    EXPECT_EQ(sprite_name_from("a_very_long_file_name"), "a_very_long_");
    EXPECT_EQ(sprite_name_from(""), "sprite");

    const picture pic = test_picture(4, 64, false, 64);
    std::vector<unsigned char> file;
    picture_rows rows = rows_of(pic);
    ASSERT_EQ(
        save_sprite_file(rows, {}, "p", no_memory_budget, "p", command_line_terms, appending(&file)).what,
        outcome::ok);
    std::vector<written_sprite> read;
    ASSERT_TRUE(reference_read(file, &read, &why)) << why;
    EXPECT_EQ(read[0].rgba, shown_pixels(pic.image));
}

// The savers hold no copy of the picture and, of the sprite, only its
// mask: a sprite four times the memory allowed is written, one whose
// alpha mask alone is beyond it refused, with the figures that are so,
// before a byte is written.
TEST(Saving, OnlyTheMaskCountsAgainstTheBudget)
{
    picture pic = test_picture(1000, 1024, false, 1024);
    constexpr uint64 mib = uint64(1) << 20;
    std::vector<unsigned char> file;
    const auto into = appending(&file);
    picture_rows rows = rows_of(pic);
    ASSERT_EQ(save_sprite_file(rows, {}, "p", mib, "p", command_line_terms, into).what, outcome::ok);
    EXPECT_EQ(file.size(), 12 + 44 + 1024 * 1024 * 4u) << "32 bits, no mask";

    for (size_t i = 3; i < pic.image.pixels.size(); i += 4) pic.image.pixels[i] = 100;
    file.clear();
    sprite_form alpha;
    alpha.alpha = true;
    rows = rows_of(pic);
    const result r = save_sprite_file(rows, alpha, "p", mib, "p", command_line_terms, into);
    EXPECT_EQ(r.what, outcome::too_large);
    EXPECT_EQ(r.message, "p: too large: 1024 x 1024 would need 2 MiB, more than the 1 MiB allowed");
    EXPECT_TRUE(file.empty());
}

// Splitting a file and joining it again gives its bytes back, and a
// header that disagrees with its sprites is refused rather than rewritten.
TEST(Area, SplitAndJoin)
{
    std::vector<sprite_recipe> recipes(3);
    recipes[0].name = "one";
    recipes[1].name = "two";
    recipes[1].mode = 12;
    recipes[1].width_words = 1;
    recipes[1].mask = {1, 2};
    recipes[2].name = "three";
    const bytes file = build_sprite_file(recipes);
    sprite_area area;
    ASSERT_EQ(split_sprite_file(file.data(), file.size(), &area).message, "");
    ASSERT_EQ(area.sprites.size(), 3u);
    EXPECT_EQ(name_of_sprite(area.sprites[1]), "two");
    std::vector<unsigned char> again;
    ASSERT_EQ(join_sprite_file(area, &again).what, outcome::ok);
    EXPECT_EQ(again, file);

    bytes wrong = file;
    wrong[0] = 4; // counts a sprite that is not there
    const result refused = split_sprite_file(wrong.data(), wrong.size(), &area);
    EXPECT_EQ(refused.what, outcome::unreadable);
    EXPECT_FALSE(refused.message.empty());
}

} // namespace
