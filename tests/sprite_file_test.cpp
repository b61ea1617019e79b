// SPDX-License-Identifier: MIT
// Every sprite of a file: the host's list of them, its bounds,
// safe output names, and --all end to end.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "FileWords.h"
#include "convert.h"
#include "sprite_file.h"
#include "sprite_info.h"
#include "sprite_walk.h"
#include "test_support.h"

namespace {

// Builds sprite files in memory from recipes and checks how they are listed, named, described and
// converted. mixed_sprites supplies five sprites whose order matters: the third is refused, so
// tests expect four conversions and one failure, and the expected indexes, sizes and names follow
// from these recipes. list_sprites turns a file's bytes into entries with offset and size, which
// one_sprite_file and read_sprite_info then use to find a sprite. The AllSprites tests run the
// command itself and compare its exit code, its two output streams and the files it leaves.
std::vector<sprite_recipe> mixed_sprites()
{
    sprite_recipe one_bit;
    one_bit.name = "plain";
    // Widths and heights are stored as one less than the count: 1 means two words, 64 pixels at
    // one bit each, and 3 means four rows, hence the 64x4 expected later.
    one_bit.width_words = 1;
    one_bit.height_lines = 3;
    sprite_recipe four_bit;
    four_bit.name = "../../x";
    four_bit.mode = 27;
    four_bit.height_lines = 1;
    // One mask word for each of the two rows, at the image's own depth of four bits.
    four_bit.mask = {0, 0xFFFFFFFF};
    sprite_recipe refused; // mode 3 has no depth
    refused.name = "refused";
    refused.mode = 3;
    sprite_recipe deep;
    deep.name = "plain"; // the same name again
    // The sprite type sits in the mode word from bit 27 up; type 6 has 32 bits a pixel, so the
    // three words of this row are three pixels.
    deep.mode = 6u << 27;
    deep.width_words = 2;
    sprite_recipe hidden;
    // A leading dot and a control byte, which are treated differently in the two forms of a name:
    // shown as ".hidden?", written to disk as "_.hidden_".
    hidden.name = ".hidden\x01";
    hidden.mode = 28;
    return {one_bit, four_bit, refused, deep, hidden};
}

// Overwrites four bytes in place, low byte first. The range is not checked, so the buffer must
// already reach at + 4.
void put32(bytes* b, size_t at, uint32_t v)
{
    put_le32(b->data() + at, v);
}

TEST(Area, WalksEverySprite)
{
    const bytes file = build_sprite_file(mixed_sprites());
    const sprite_list list = list_sprites(file.data(), file.size());
    EXPECT_EQ(list.error.message, "");
    ASSERT_EQ(list.sprites.size(), 5u);
    // The first sprite follows three header words of four bytes each: count, first offset and free
    // offset.
    EXPECT_EQ(list.sprites[0].offset, 12u);
    EXPECT_EQ(list.sprites[1].name, "../../x");
    EXPECT_EQ(list.sprites[4].index, 4u);
    // Each one-sprite file is the sprite's bytes behind a fresh file header.
    const bytes one = one_sprite_file(file.data(), list.sprites[3]);
    const bytes expected_body = build_sprite_body(mixed_sprites()[3]);
    EXPECT_EQ(bytes(one.begin() + 12, one.end()), expected_body);
    // The count of 1 is stored low byte first, as 01 00 00 00, so a big-endian read gives
    // 0x01000000.
    EXPECT_EQ(be32_at(one, 0), 0x01000000u);
    // The stored first offset is 16 although the sprite lies at byte 12: offsets in the file
    // header count from four bytes before the file begins.
    EXPECT_EQ(be32_at(one, 4), 0x10000000u);
    // The free offset is the end of the only sprite, on the same scale: 12 bytes of header, 4 for
    // the shifted origin and the body. Only its low 16 bits are put together here, enough for so
    // small a sprite.
    EXPECT_EQ(one[8] | one[9] << 8, int(16 + expected_body.size()));
}

TEST(Area, WalkBounds)
{
    const bytes good = build_sprite_file(mixed_sprites());
    // File position of the second sprite, whose first word is its next_offset. Changing that word
    // leaves the first sprite whole, so the next_offset cases still list one.
    const size_t second = 12 + build_sprite_body(mixed_sprites()[0]).size();
    // A walk can stop early without an error or with one. Count and free offset only limit it: a
    // count of 99 still lists the five present, and a free offset of second + 4 means file
    // position second, so one sprite is listed. A bad first offset or next_offset, or a cut file,
    // gives an error, and the sprites found before it stay in the list.
    const struct {
        const char* what;
        std::function<void(bytes&)> change;
        size_t sprites;
        const char* error; // part of the message, "" for none
    } cases[] = {
        {"count larger than the sprites present", [](bytes& b) { put32(&b, 0, 99); }, 5, ""},
        {"count of two", [](bytes& b) { put32(&b, 0, 2); }, 2, ""},
        {"count of zero", [](bytes& b) { put32(&b, 0, 0); }, 0, ""},
        {"next_offset 0", [&](bytes& b) { put32(&b, second, 0); }, 1, "sprite 1 at byte offset "},
        {"next_offset 43", [&](bytes& b) { put32(&b, second, 43); }, 1, "is below 44"},
        {"next_offset past the end", [&](bytes& b) { put32(&b, second, 0x7FFFFFFF); }, 1,
         "reaches past the end"},
        {"free offset short", [&](bytes& b) { put32(&b, 8, uint32_t(second + 4)); }, 1, ""},
        {"free offset before the first sprite", [](bytes& b) { put32(&b, 8, 4); }, 0, ""},
        {"free offset huge", [](bytes& b) { put32(&b, 8, 0xFFFFFFFF); }, 5, ""},
        {"file cut inside a sprite", [](bytes& b) { b.resize(b.size() - 1); }, 4, "reaches past the end"},
        {"file cut inside a header", [&](bytes& b) { b.resize(second + 20); }, 1, "header runs past the end"},
        {"first offset inside the header", [](bytes& b) { put32(&b, 4, 8); }, 0, "inside the file header"},
        {"first offset past the end", [](bytes& b) { put32(&b, 4, 0xFFFFFFF0); }, 0, "past the end"},
        {"file header cut", [](bytes& b) { b.resize(8); }, 0, "shorter than a sprite file header"},
    };
    for (const auto& c : cases) {
        // Each change works on a fresh copy, so one case's damage does not reach the next.
        bytes file = good;
        c.change(file);
        const sprite_list list = list_sprites(file.data(), file.size());
        EXPECT_EQ(list.sprites.size(), c.sprites) << c.what;
        // A case without an error needs an empty message; the others look for a part of it, since
        // the full text can hold offsets.
        if (*c.error == '\0')
            EXPECT_EQ(list.error.message, "") << c.what;
        else
            EXPECT_NE(list.error.message.find(c.error), std::string::npos)
                << c.what << ": " << list.error.message;
        // Holds for the damaged files too: whatever is listed lies within the bytes present, so
        // code that reads a sprite can rely on its offset and size.
        for (const sprite_entry& s : list.sprites) EXPECT_LE(s.offset + s.size, file.size()) << c.what;
    }
}

TEST(Area, SafeNames)
{
    // Slashes, spaces, control bytes and upper bytes each become an underscore, and a leading dot
    // gets one in front. "../../x" first becomes ".._.._x" and then "_.._.._x", a plain leaf name
    // that cannot climb out of the output directory. An empty name becomes "_" so that there is
    // always something to write.
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"!netsurf", "!netsurf"},
        {"file_ff9", "file_ff9"},
        {"../../x", "_.._.._x"},
        {"a/b", "a_b"},
        {"", "_"},
        {".hidden", "_.hidden"},
        {"sp ace", "sp_ace"},
        {"\xff\x01z", "__z"},
        {"-dash.", "-dash."},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.name), c.file) << c.name;
    // The form for display keeps the leading dot and replaces only the control byte.
    EXPECT_EQ(printable_name(".hidden\x01"), ".hidden?");
}

// Bytes 0x80-0xFF as RISC OS Latin-1 in UTF-8, so that two names never
// show alike; file names keep their safe form.
TEST(Area, NamesInRiscOsLatin1)
{
    // A byte for which the set has no character shows as its hex value in angle brackets. The
    // pound sign and the 5 are separate literals because a hex escape takes in every hex digit
    // that follows it.
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"caf\xE9", "caf\u00E9"},
        {"\xA3"
         "5",
         "\u00A3"
         "5"},
        {"\x80", "\u20AC"},
        {"\x8C", "\u2026"},
        {"\x9F", "\uFB02"},
        {"\xFF", "\u00FF"},
        {"\x83\x84\x87", "<83><84><87>"},
        {"\xA0", "\u00A0"},
        {"tab\x09", "tab?"},
    };
    for (const auto& c : cases) EXPECT_EQ(printable_name(c.name), c.shown) << c.name;
    // A set drops equal strings, so 128 entries from the 128 bytes 0x80 to 0xFF mean that no two
    // look the same.
    std::set<std::string> shown;
    for (int b = 0x80; b <= 0xFF; ++b) shown.insert(printable_name(std::string(1, char(b))));
    EXPECT_EQ(shown.size(), 128u) << "every upper byte shows as itself";
    EXPECT_EQ(safe_file_name("caf\xE9"), "caf_");
}

// A name given as it shows goes back to its bytes, each character the set
// has; one it lacks, or bytes that are no UTF-8, stay for the rules of
// names to refuse.
TEST(Area, NamesGivenAsTheyShow)
{
    // The counter is an int because a byte-sized one would wrap at 0xFF and never end the loop.
    for (int b = 0x20; b <= 0xFF; ++b) {
        const std::string byte(1, char(b));
        const std::string shown = printable_name(byte);
        // Bytes shown in angle brackets have no character to go back from, so the round trip does
        // not hold for them.
        if (b == 0x7F || shown[0] == '<') continue;
        EXPECT_EQ(name_bytes_of(shown), byte) << b;
    }
    // Split for the same reason as above: the letter a is a hex digit and would join the escape
    // before it.
    EXPECT_EQ(name_bytes_of("\u00A3a\u2026"), "\xA3"
                                              "a\x8C");
    // Conversion is all or nothing: one unsuitable character leaves the whole string as given,
    // even the plain a before it. "<83>" stays four characters and does not turn into byte 0x83.
    // E0 80 AF is an overlong UTF-8 spelling of a slash and is not taken for one.
    for (const char* kept : {"\u0100", "a\U0001F600", "<83>", "\xC3", "\xE0\x80\xAF", "a\x01"})
        EXPECT_EQ(name_bytes_of(kept), kept) << kept;
    std::string bytes;
    // The function beneath tells of a character outside the set by returning false.
    EXPECT_FALSE(riscos_latin1_of("\u0100", &bytes));
}

TEST(Area, ExportNamesPadTheIndexToTheLargest)
{
    // The width is that of the largest index, count - 1, not of the count: 10 sprites end at 9 and
    // need one digit, 11 end at 10, so index 2 becomes "02", and 132 end at 131, so 5 becomes
    // "005". Names then sort in file order.
    const struct {
        uint32_t index;
        size_t count;
        const char* name;
    } cases[] = {
        {0, 1, "PsiFS-0-n.png"},    {9, 10, "PsiFS-9-n.png"},    {2, 11, "PsiFS-02-n.png"},
        {10, 11, "PsiFS-10-n.png"}, {5, 132, "PsiFS-005-n.png"}, {131, 132, "PsiFS-131-n.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sprite_output_name("dir/PsiFS,ff9", {c.index, 16, 44, "n"}, c.count, out_format::png),
                  c.name);
    // The extension goes, the largest index 11 gives two digits, and the empty name becomes "_".
    EXPECT_EQ(sprite_output_name("x.spr", {3, 16, 44, ""}, 12, out_format::bits), "x-03-_.bits");
}

// What the header says, for a window's information: mode, depth, pixel
// shape, mask kind and palette.
TEST(Area, SpriteInfoFromTheHeader)
{
    sprite_recipe mode12; // old mode, mask at the image's depth
    mode12.mode = 12;
    mode12.height_lines = 3;
    // The last used bit of the row's final word: bits 0 to 23 are 24 bits, six pixels of four
    // bits, although the word has room for eight.
    mode12.last_bit = 23;
    mode12.mask = {~0u, ~0u, ~0u, ~0u};
    sprite_recipe wide; // new format, 90 x 45 dpi, one-bit mask
    // From the top: type 4 at bit 27, 45 dpi vertically at bit 14, 90 dpi horizontally at bit 1,
    // and bit 0 set. The two words of a row hold eight pixels of eight bits.
    wide.mode = 4u << 27 | 45u << 14 | 90u << 1 | 1;
    wide.width_words = 1;
    wide.mask = {~0u, ~0u};
    sprite_recipe indexed; // 8 bits, 16 colours in the file, no mask
    indexed.mode = 28;
    // Red differs in each entry, so a shifted or reordered palette shows up: entry 15 has 15 * 16
    // = 240.
    for (uint8_t k = 0; k < 16; ++k) palette_entry(&indexed.palette, uint8_t(k * 16), 0x22, 0x33);
    // A copy, so the palette has to be cleared before this sprite stands for one without.
    sprite_recipe alpha = indexed; // the alpha bit of a new-format word
    alpha.palette.clear();
    alpha.mode = 0x80000000u | new_mode(4);
    alpha.mask = {~0u};
    const bytes file = build_sprite_file({mode12, wide, indexed, alpha});
    const sprite_list list = list_sprites(file.data(), file.size());
    ASSERT_EQ(list.sprites.size(), 4u) << list.error.message;
    sprite_info info[4];
    for (size_t k = 0; k < 4; ++k)
        ASSERT_TRUE(read_sprite_info(file.data(), file.size(), list.sprites[k], &info[k])) << k;

    EXPECT_FALSE(info[0].new_format);
    EXPECT_EQ(info[0].mode, 12u);
    EXPECT_EQ(info[0].bpp, 4);
    EXPECT_EQ(info[0].width, 6);
    EXPECT_EQ(info[0].height, 4);
    // In this old mode a pixel counts as two units high.
    EXPECT_EQ(info[0].shape.y_factor, 2u);
    EXPECT_EQ(info[0].mask, mask_kind::image_depth);
    EXPECT_TRUE(info[0].palette.empty());

    EXPECT_TRUE(info[1].new_format);
    EXPECT_EQ(info[1].type, 4u);
    EXPECT_EQ(info[1].bpp, 8);
    EXPECT_EQ(info[1].width, 8);
    EXPECT_EQ(info[1].shape.x_dpi, 90);
    EXPECT_EQ(info[1].shape.y_dpi, 45);
    EXPECT_EQ(info[1].mask, mask_kind::one_bit);

    EXPECT_EQ(info[2].mask, mask_kind::none);
    ASSERT_EQ(info[2].palette.size(), 16u);
    EXPECT_EQ(info[2].palette[15].red, 240);
    EXPECT_EQ(info[2].palette[15].green, 0x22);
    EXPECT_EQ(info[2].palette[15].blue, 0x33);

    EXPECT_EQ(info[3].mask, mask_kind::alpha);
    EXPECT_EQ(info[3].bpp, 8);
    // The type must be read without the alpha bit above it: shifting the whole word down by 27
    // would give 16 + 4 = 20.
    EXPECT_EQ(info[3].type, 4u);

    // A sprite whose header runs past its size says nothing.
    sprite_entry cut = list.sprites[0];
    // Four bytes short of the 44 that a sprite header takes. The file still holds those bytes, so
    // it is the entry's size alone that must make the read fail.
    cut.size = 40;
    EXPECT_FALSE(read_sprite_info(file.data(), file.size(), cut, &info[0]));
}

TEST(Area, IdentifyShowsLatin1Names)
{
    TempDir dir;
    sprite_recipe s;
    s.name = "caf\xE9";
    write_file(dir / "x,ff9", build_sprite_file({s}));
    const run_result r = run({translate_path, "identify", "--all", dir / "x,ff9"});
    // The space after 1bpp belongs to the text: with a mask, "(+Mask)" follows it.
    EXPECT_EQ(r.out, dir / "x,ff9" + "[0] caf\u00E9: RiscOSSprite 32x1 1bpp \n");
}

class AllSprites : public ::testing::Test {
  protected:
    // Points the command at an empty configuration directory, so the settings of whoever runs the
    // tests have no effect.
    void SetUp() override { env = {"XDG_CONFIG_HOME=" + config.Path()}; }
    run_result translate(std::vector<std::string> args)
    {
        // args is taken by value, so the program's path can be put in front without touching the
        // caller's list.
        args.insert(args.begin(), translate_path);
        return run(args, env);
    }
    TempDir dir, config;
    std::vector<std::string> env;
};

TEST_F(AllSprites, IdentifyAndConvertAMixedFile)
{
    const std::string file = dir / "mixed,ff9";
    write_file(file, build_sprite_file(mixed_sprites()));
    run_result r = translate({"identify", "--all", file});
    // One refused sprite is enough for exit code 1, though the other four are listed as usual.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, file + "[0] plain: RiscOSSprite 64x4 1bpp \n" + file +
                         "[1] ../../x: RiscOSSprite 8x2 4bpp (+Mask)\n" + file +
                         "[2] refused: mode 3 has no pixels (a text mode)\n" + file +
                         "[3] plain: RiscOSSprite 3x1 32bpp \n" + file +
                         "[4] .hidden?: RiscOSSprite 4x1 8bpp \n");

    std::filesystem::create_directory(dir / "out");
    r = translate({"convert", "--all", "-d", dir / "out", file});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "4 converted, 1 failed\n");
    // identify prints the refusal among its results on standard output; convert sends it to
    // standard error and keeps standard output for the totals.
    EXPECT_EQ(r.err, file + "[2] refused: mode 3 has no pixels (a text mode)\n");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir / "out"))
        names.push_back(e.path().filename());
    // Directory entries come in no fixed order, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    // Numbers are positions in the file, so 2 is missing and the rest do not close up. They also
    // keep the two sprites called plain from writing to the same file.
    EXPECT_EQ(names, (std::vector<std::string>{"mixed-0-plain.png", "mixed-1-_.._.._x.png",
                                               "mixed-3-plain.png", "mixed-4-_.hidden_.png"}));
    // Without --all, only the first sprite, as before.
    r = translate({"identify", file});
    EXPECT_EQ(r.out, file + ": RiscOSSprite 64x4 1bpp \n");
    // Exit code 2, unlike the 1 for a refused sprite: --all is given a single output file here and
    // no directory.
    EXPECT_EQ(translate({"convert", "--all", file, dir / "x.png"}).exit_code, 2);
}

// The add-on reads only the first sprite: when it refuses that one but
// accepts others, identify says so and points at --all.
TEST_F(AllSprites, IdentifyPointsAtTheOthersWhenTheFirstIsRefused)
{
    std::vector<sprite_recipe> sprites = mixed_sprites();
    std::swap(sprites[0], sprites[2]); // refused first, then four it accepts
    write_file(dir / "first-refused", build_sprite_file(sprites));
    // Leaves just the refused sprite. With no others to point at, its message must come without
    // the hint about --all.
    sprites.resize(1);
    write_file(dir / "only-refused", build_sprite_file(sprites));
    const run_result r = translate({"identify", dir / "first-refused", dir / "only-refused"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, dir / "first-refused" +
                         ": mode 3 has no pixels (a text mode) (its first sprite; identify --all lists "
                         "all 5, of which it accepts 4)\n" +
                         dir / "only-refused" + ": mode 3 has no pixels (a text mode)\n");
}

TEST_F(AllSprites, HostileAreaEndsCleanly)
{
    bytes file = build_sprite_file(mixed_sprites());
    const size_t second = 12 + build_sprite_body(mixed_sprites()[0]).size();
    put32(&file, second, 0); // would loop forever if followed
    write_file(dir / "loop.spr", file);
    std::filesystem::create_directory(dir / "out");
    const run_result r =
        translate({"convert", "--all", "--format", "bits", "-d", dir / "out", dir / "loop.spr"});
    EXPECT_EQ(r.exit_code, 1);
    // The sprite before the break is still converted, which gives the 1.
    EXPECT_EQ(r.out, "1 converted, 1 failed\n") << "the broken list counts as a failure";
    EXPECT_NE(r.err.find("loop.spr: sprite 1 at byte offset " + std::to_string(second) +
                         ": next_offset 0 is below 44"),
              std::string::npos)
        << r.err;
}

TEST_F(AllSprites, ATailIsNeverHeld)
{
#ifdef UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#else
    if (under_emulator()) GTEST_SKIP() << "the emulator reserves more address space than the limit allows";
    // One sprite, then 2 GiB the file does not hold, in a process that
    // may map 160 MiB: listing and converting it read what the sprite spans.
    const std::string file = dir / "tail.spr";
    write_file(file, build_sprite(mixed_sprites()[0]));
    // Truncating to a larger size extends the file with a hole that reads as zeros. The cast comes
    // before the shift because 2 << 30 does not fit a 32-bit int.
    ASSERT_EQ(::truncate(file.c_str(), off_t(2) << 30), 0);
    std::filesystem::create_directory(dir / "out");
    // The last argument is the limit of 160 MiB; reading or mapping the whole file at once would
    // go past it.
    run_result r =
        run({translate_path, "convert", "--all", "--max-memory", "1", "-j", "1", "-d", dir / "out", file},
            env, -1, 160);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "1 converted, 0 failed\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "tail-0-plain.png"));
    r = run({translate_path, "identify", "--all", file}, env, -1, 160);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, file + "[0] plain: RiscOSSprite 64x4 1bpp \n");
#endif
}

TEST_F(AllSprites, WhatIsNotAFileIsRefused)
{
    // A pipe with no writer would hold the batch for ever.
    ASSERT_EQ(::mkfifo((dir / "fifo.spr").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "out");
    // A plain open of a pipe for reading waits until something opens it for writing; both commands
    // have to answer with the refusal instead.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert", "--all", "-d", dir / "out", dir / "fifo.spr"},
          std::vector<std::string>{"identify", "--all", dir / "fifo.spr"}}) {
        const run_result r = translate(args);
        EXPECT_EQ(r.exit_code, 1) << args[0];
        EXPECT_NE(r.err.find(dir / "fifo.spr: not a regular file\n"), std::string::npos) << r.err;
    }
}

TEST_F(AllSprites, RealCollections)
{
    if (!have_real_sprites()) GTEST_SKIP() << "no shared sprites at " << sprites_dir;
    std::filesystem::create_directory(dir / "out");
    for (const manifest_row& row : read_manifest()) {
        // Files with a single sprite have nothing to add here.
        if (row.sprite_count < 2) continue;
        const std::string in = std::string(sprites_dir) + "/" + row.file;
        const run_result id = translate({"identify", "--all", in});
        // Sizes by output name, from identify's lines.
        std::map<std::string, std::pair<unsigned, unsigned>> accepted;
        std::istringstream lines(id.out);
        std::string line;
        size_t count = 0;
        while (std::getline(lines, line)) {
            ++count;
            unsigned w, h;
            // Searched from the end, since a sprite's name comes earlier in the line and could
            // hold the same text.
            const size_t colon = line.rfind(": RiscOSSprite ");
            // A line without a size is a refused sprite: it counts towards the total but is not
            // among those to be converted.
            if (colon == std::string::npos) continue;
            ASSERT_EQ(std::sscanf(line.c_str() + colon, ": RiscOSSprite %ux%u", &w, &h), 2);
            accepted[line.substr(in.size(), colon - in.size())] = {w, h};
        }
        EXPECT_EQ(count, size_t(row.sprite_count)) << row.file;

        const std::string out = dir / "out" / row.file;
        std::filesystem::create_directory(out);
        const run_result conv = translate({"convert", "--all", "-d", out, in});
        // Success needs every sprite of the file accepted.
        EXPECT_EQ(conv.exit_code, accepted.size() == count ? 0 : 1) << row.file << conv.err;
        size_t images = 0;
        for (const auto& e : std::filesystem::directory_iterator(out)) {
            ++images;
            rgba_image png;
            ASSERT_TRUE(decode_png(read_file(e.path()), &png)) << e.path();
            // NAME-k-SAFE.png: find identify's size through the index,
            // which has leading zeros to the width of the largest.
            const std::string leaf = e.path().filename();
            // Takes off a four-character extension such as ".spr"; the names in the manifest have
            // to end in one.
            const std::string stem = row.file.substr(0, row.file.size() - 4) + "-";
            // The digits between the stem and the next dash: with the stem "PsiFS-", the leaf
            // "PsiFS-005-n.png" gives "005".
            const std::string padded = leaf.substr(stem.size(), leaf.find('-', stem.size()) - stem.size());
            EXPECT_EQ(padded.size(), std::to_string(row.sprite_count - 1).size()) << leaf;
            // Through a number and back, which drops the zeros: "005" becomes "5", as identify
            // prints it.
            const std::string index = std::to_string(std::stoul(padded));
            bool found = false;
            for (const auto& [label, size] : accepted) {
                // rfind from position 0 tests for a prefix. The closing bracket is part of it, so
                // index 1 does not match "[10] ".
                if (label.rfind("[" + index + "] ", 0) == 0) {
                    EXPECT_EQ(png.width, size.first) << leaf;
                    EXPECT_EQ(png.height, size.second) << leaf;
                    found = true;
                }
            }
            EXPECT_TRUE(found) << leaf;
        }
        // Together with the lookup above, this shows that no accepted sprite was lost or written
        // over by another.
        EXPECT_EQ(images, accepted.size()) << row.file;
    }
}

} // namespace
