// SPDX-License-Identifier: MIT
// New-format sprites with one-bit and alpha masks: the add-on alone still
// refuses them as it always did; the host library and the command line,
// which hand the add-on a sprite of their own making, list them, budget
// them, make thumbnails of them and find a mask outside its sprite
// truncated. The pixels every host gives of them are read_test's.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include <DataIO.h>
#include <GraphicsDefs.h>
#include <TranslatorFormats.h>

#include "addon.h"
#include "bitmap_rgba.h"
#include "decode.h"
#include "mask_cases.h"
#include "settings_override.h"
#include "test_support.h"

namespace {

// The mask words the add-on reads: one plane of the image's size.
bool mask_has_image_size(const mask_case& c)
{
    return c.recipe.mask.size() == words_of(c.recipe);
}

class NewFormatMasks : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const int32 space = B_RGBA32;
        ASSERT_EQ(load_addon_in_space(addon_path, &space, &translator).message, "");
    }
    run_result translate(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {translate_path};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv, {"XDG_CONFIG_HOME=" + dir.Path()});
    }
    AddOn translator;
    TempDir dir;
};

TEST_F(NewFormatMasks, TheAddOnAloneRefusesThemAsBefore)
{
    for (const mask_case& c : mask_cases()) {
        const bytes file = build_sprite(c.recipe);
        BMemoryIO stream(file.data(), file.size());
        translator_info info;
        const status_t status = translator.identify(&stream, nullptr, nullptr, &info, B_TRANSLATOR_BITMAP);
        // The alpha flag makes a sprite type above 7; a one-bit mask passes
        // the size check only where it takes as many words as the image.
        const bool accepted =
            c.mask == mask_style::none || (c.mask == mask_style::one_bit && mask_has_image_size(c));
        EXPECT_EQ(status, accepted ? B_OK : B_NO_TRANSLATOR) << c.label;
    }
}

// What the caller already holds for a decoding (the web's copy of a
// sprite that is not its file's first) counts against the budget with the
// host's own copy, for a sprite handed over as it is and for one the host
// makes anew; a sum past 64 bits is too large, never wrapped round.
TEST_F(NewFormatMasks, TheBudgetCountsWhatTheCallerHolds)
{
    const std::vector<mask_case> all = mask_cases();
    for (const mask_style style : {mask_style::none, mask_style::one_bit, mask_style::alpha}) {
        const mask_case* found = nullptr;
        for (const mask_case& c : all)
            if (c.mask == style && (style != mask_style::one_bit || !mask_has_image_size(c))) {
                found = &c;
                break;
            }
        ASSERT_NE(found, nullptr);
        const bytes file = build_sprite(found->recipe);
        const struct {
            uint64 held;
            outcome what;
        } cases[] = {
            {0, outcome::ok},
            {in_process_memory_budget, outcome::too_large},
            {~uint64(0), outcome::too_large},
        };
        for (const auto& k : cases) {
            BMemoryIO stream(file.data(), file.size());
            rgba_bitmap image;
            const result r = decode_to_rgba(translator, stream, found->label, &image,
                                            in_process_memory_budget, nullptr, k.held);
            EXPECT_EQ(r.what, k.what) << found->label << " holding " << k.held << ": " << r.message;
        }
    }
}

// A file of them all, as an application's sprite file holds its icons.
TEST_F(NewFormatMasks, EverySpriteOfAFileIdentified)
{
    const std::vector<mask_case> cases = mask_cases();
    std::vector<sprite_recipe> recipes;
    for (const mask_case& c : cases) recipes.push_back(c.recipe);
    const std::string in = dir / "icons,ff9";
    write_file(in, build_sprite_file(recipes));

    const run_result id = translate({"identify", "--all", in});
    EXPECT_EQ(id.exit_code, 0) << id.out;
    std::istringstream lines(id.out);
    std::string line;
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(std::getline(lines, line)) << "no line for " << cases[i].label;
        const mask_case& c = cases[i];
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(line, in + "[" + std::to_string(i) + "] " + c.recipe.name + ": RiscOSSprite " + size + " " +
                            std::to_string(c.bpp) + "bpp " + (c.mask == mask_style::none ? "" : "(+Mask)"));
    }
}

TEST_F(NewFormatMasks, ThumbnailsKeepTheAlpha)
{
    for (const mask_case& c : mask_cases()) {
        if (c.mask != mask_style::alpha || c.width != 65) continue;
        const std::string in = dir / "in,ff9", out = dir / "thumb.png";
        write_file(in, build_sprite(c.recipe));
        // Large enough that nothing is scaled.
        const run_result r = translate({"thumbnail", "-s", "128", in, out});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        rgba_image png;
        ASSERT_TRUE(decode_png(read_file(out), &png)) << c.label;
        std::string why;
        EXPECT_TRUE(same_rgba(c.rgba, png.pixels.data(), png.pixels.size(), &why)) << c.label << ": " << why;
    }
}

// Files of several sprites, as applications' !Sprites files are: every
// sprite of each is listed with its size, none refused.
TEST_F(NewFormatMasks, RealFilesOpenWithAllTheirSprites)
{
    if (!have_real_sprites()) GTEST_SKIP() << "no shared sprites at " << sprites_dir;
    for (const manifest_row& row : read_manifest()) {
        if (row.sprite_count < 2) continue;
        const std::string in = std::string(sprites_dir) + "/" + row.file;
        const run_result r = translate({"identify", "--all", in});
        EXPECT_EQ(r.exit_code, 0) << row.file << ": " << r.out << r.err;
        std::istringstream lines(r.out);
        std::string line;
        int listed = 0;
        while (std::getline(lines, line)) {
            ++listed;
            EXPECT_NE(line.find(": RiscOSSprite "), std::string::npos) << line;
        }
        EXPECT_EQ(listed, row.sprite_count) << row.file;
    }
}

// A first sprite whose mask is placed where the next sprite starts: its
// size agrees with its header, but its mask lies outside it. Converting
// the first sprite, its thumbnail and every sprite with --all find it
// truncated alike, never showing the next sprite's bytes as its mask.
TEST_F(NewFormatMasks, AMaskOutsideItsSpriteIsTruncatedInEveryPath)
{
    sprite_recipe old_format;
    old_format.name = "first";
    old_format.mode = 12; // 4 bits, its mask a second plane of the image's size
    old_format.image = {0x11111111};
    old_format.mask = {0};
    sprite_recipe one_bit = old_format;
    one_bit.mode = new_mode(3);
    one_bit.mask = one_bit_mask(8, 1, std::vector<bool>(8, false));
    for (sprite_recipe first : {old_format, one_bit}) {
        sprite_recipe next;
        next.name = "next";
        next.mode = 12;
        next.image = {0xFFFFFFFF};
        first.mask_offset = uint32_t(build_sprite_body(first).size());
        const std::string in = dir / "in,ff9";
        write_file(in, build_sprite_file({first, next}));
        const std::string label = first.mode == 12 ? "old format" : "new format";

        const std::string out = dir / "out";
        std::filesystem::create_directories(out);
        const run_result all = translate({"convert", "--all", "-d", out, in});
        EXPECT_EQ(all.exit_code, 1) << label;
        const size_t said = all.err.find(in + "[0] first: ");
        ASSERT_NE(said, std::string::npos) << label << ": " << all.err;
        const size_t from = said + in.size() + 11;
        const std::string why = all.err.substr(from, all.err.find('\n', from) - from);
        EXPECT_EQ(why.rfind("truncated: ", 0), 0u) << label << ": " << why;

        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"convert", in, dir / "first.png"}, {"thumbnail", in, dir / "thumb.png"}}) {
            const run_result r = translate(args);
            EXPECT_EQ(r.exit_code, 1) << label << " " << args[0];
            EXPECT_EQ(r.err, in + ": " + why + "\n") << label << " " << args[0];
        }
        const bytes file = read_file(in);
        BMemoryIO stream(file.data(), file.size());
        rgba_bitmap image;
        const result r = decode_to_rgba(translator, stream, "in", &image);
        EXPECT_EQ(r.message, "in: " + why) << label;
    }
}

} // namespace

// A 16-bit RISC OS 5 sprite whose 32-bit re-laying, with its mask at the
// image's depth, would pass the 32-bit offsets of the file handed to the
// add-on: refused as too large, identified or converted, before a pixel
// is read (its file holds only the header).
TEST_F(NewFormatMasks, ASpriteTooLargeToReLayIsRefused)
{
    sprite_recipe s;
    s.mode = 0x78000001u | 10u << 20 | 0x50; // 5:6:5 at 90 x 90 dpi
    s.width_words = 16384 - 1;               // 32768 pixels a row
    s.height_lines = 16384 - 1;
    s.image = {0};
    const uint32_t plane = 16384u * 4 * 16384, mask = 1024u * 4 * 16384;
    s.mask_offset = 44 + plane;
    s.next_offset = 44 + plane + mask;
    const std::string in = dir / "big,ff9";
    write_file(in, build_sprite(s));
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"identify", in}, {"convert", in, dir / "big.png"}}) {
        const run_result r = translate(args);
        EXPECT_EQ(r.exit_code, 1) << args[0];
        EXPECT_NE(r.err.find("32768 x 16384 pixels would take more than 4 GiB as the add-on reads them"),
                  std::string::npos)
            << args[0] << ": " << r.err;
    }
}
