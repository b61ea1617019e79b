// SPDX-License-Identifier: MIT
// A sprite file read where it lies: only regular files, never a wait on a
// pipe, the same walk as over bytes in memory, a tail that is never read.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "sprite_file.h"
#include "sprite_source.h"
#include "sprite_walk.h"
#include "test_support.h"

namespace {

// Checks that a sprite source gives the same sprites and errors whether it opens a file or views
// bytes, and that one sprite read through it equals the copy made in memory. The sprites made here
// feed most of the tests; walked gathers what a walk visits, and expect_same compares two such
// lists entry by entry. The expected values come from the functions that work on bytes in memory.
// The last two tests turn to the file itself: paths that must be refused at once, and a file far
// longer than the memory allowed.
std::vector<sprite_recipe> three_sprites()
{
    sprite_recipe a;
    a.name = "first";
    a.width_words = 1;
    a.height_lines = 3;
    sprite_recipe b;
    // Markup characters must come through unaltered, as the label cases expect of the same name.
    b.name = "<b>x</b>";
    b.mode = 27;
    b.mask = {0, 0xFFFFFFFF};
    sprite_recipe c;
    c.name = "third";
    c.mode = 28;
    c.width_words = 3;
    c.height_lines = 1;
    return {a, b, c};
}

// Sprites met before an error are returned along with it, so a damaged file can be compared by
// both.
std::vector<sprite_entry> walked(const SpriteSource& source, std::string* error)
{
    std::vector<sprite_entry> sprites;
    *error = source
                 .Walk([&](const sprite_entry& s) {
                     sprites.push_back(s);
                     return true;
                 })
                 .message;
    return sprites;
}

void expect_same(const std::vector<sprite_entry>& a, const std::vector<sprite_entry>& b, const char* what)
{
    // The assertion keeps the loop from running past the shorter list. It leaves only this helper,
    // so the calling test goes on.
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].index, b[i].index) << what;
        EXPECT_EQ(a[i].offset, b[i].offset) << what;
        EXPECT_EQ(a[i].size, b[i].size) << what;
        EXPECT_EQ(a[i].name, b[i].name) << what;
    }
}

TEST(SpriteSource, WalksAsTheListDoes)
{
    TempDir dir;
    const bytes good = build_sprite_file(three_sprites());
    // Good, cut, looping, empty and other images: the walk by position,
    // over viewed bytes and the list in memory agree on sprites, error
    // and the size a cut sprite needs alike.
    std::vector<std::pair<const char*, bytes>> files = {
        {"whole", good},
        {"cut", bytes(good.begin(), good.end() - 1)},
        {"header only", bytes(good.begin(), good.begin() + 12)},
        {"short", bytes(good.begin(), good.begin() + 5)},
        {"PNG", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'}},
        {"short GIF", {'G', 'I', 'F', '8', '9', 'a'}}};
    bytes looping = good;
    // The second sprite starts after the 12-byte file header and the first sprite's body. Its
    // first word is the offset to the next sprite, and a 0 there leads back to the same sprite.
    std::memset(looping.data() + 12 + build_sprite_body(three_sprites()[0]).size(), 0, 4);
    files.emplace_back("next_offset 0", looping);
    for (const auto& [what, data] : files) {
        write_file(dir / "f.spr", data);
        SpriteSource source;
        ASSERT_EQ(source.Open(dir / "f.spr").message, "") << what;
        std::string error;
        EXPECT_EQ(source.Size(), data.size());
        const sprite_list list = list_sprites(data.data(), data.size());
        // Starts at 1 so that a walk which leaves it alone shows up wherever the list gives
        // another number.
        uint64 needs = 1;
        std::vector<sprite_entry> sprites;
        error = source
                    .Walk(
                        [&](const sprite_entry& s) {
                            sprites.push_back(s);
                            return true;
                        },
                        &needs)
                    .message;
        expect_same(sprites, list.sprites, what);
        EXPECT_EQ(error, list.error.message) << what;
        EXPECT_EQ(needs, list.needs) << what;
        const sprite_list listed = source.List();
        expect_same(listed.sprites, list.sprites, what);
        EXPECT_EQ(listed.error.message, list.error.message) << what;
        EXPECT_EQ(listed.needs, list.needs) << what;
        SpriteSource viewed;
        // The third route, over bytes in memory, must agree with the same list as the two through
        // the file.
        viewed.View(data.data(), data.size());
        expect_same(walked(viewed, &error), list.sprites, what);
        EXPECT_EQ(error, list.error.message) << what;
    }
}

TEST(SpriteSource, LabelsNameTheFileAndTheSprite)
{
    const bytes file = build_sprite_file(three_sprites());
    SpriteSource source;
    source.View(file.data(), file.size());
    // Offset and size are 0 throughout, as the expected labels depend on the file name, index and
    // sprite name alone. A control byte becomes a question mark, byte A9 becomes its two UTF-8
    // bytes, and an empty name leaves no space at the end.
    const struct {
        const char* file;
        sprite_entry sprite;
        const char* label;
    } cases[] = {
        {"a/b.spr", {2, 0, 0, "third"}, "a/b.spr[2] third"},
        {"b.spr", {0, 0, 0, "<b>x</b>"}, "b.spr[0] <b>x</b>"},
        {"b.spr", {7, 0, 0, "ctl\x01\xa9"}, "b.spr[7] ctl?\xc2\xa9"},
        {"b.spr", {1, 0, 0, ""}, "b.spr[1]"},
        // Bytes of no file: what the web names them by.
        {"", {3, 0, 0, "third"}, "sprite 3 third"},
        {"", {0, 0, 0, ""}, "sprite 0"},
    };
    for (const auto& c : cases) {
        source.SetName(c.file);
        EXPECT_EQ(source.Label(c.sprite), c.label) << c.file;
    }
    TempDir dir;
    write_file(dir / "f.spr", file);
    // The source still views bytes and has the empty name of the last case; opening a file must
    // put the path in its place.
    ASSERT_EQ(source.Open(dir / "f.spr").message, "");
    EXPECT_EQ(source.Label({1, 0, 0, "x"}), dir / "f.spr" + std::string("[1] x"));
}

TEST(SpriteSource, OneSpriteReadsAsTheCopyDoes)
{
    TempDir dir;
    const bytes file = build_sprite_file(three_sprites());
    write_file(dir / "f.spr", file);
    SpriteSource source;
    ASSERT_EQ(source.Open(dir / "f.spr").message, "");
    const sprite_list list = list_sprites(file.data(), file.size());
    ASSERT_EQ(list.sprites.size(), 3u);
    for (const sprite_entry& sprite : list.sprites) {
        const bytes expected = one_sprite_file(file.data(), sprite);
        OneSpriteIO io(source, sprite);
        off_t64 size = 0;
        ASSERT_EQ(io.GetSize(&size), B_OK);
        EXPECT_EQ(size_t(size), expected.size());
        // Whole, then in odd pieces across the made header's end, then
        // past the end.
        bytes got(expected.size() + 8);
        // Asks for 8 bytes more than there are, so the count returned must stop at the true end.
        EXPECT_EQ(io.ReadAt(0, got.data(), got.size()), ssize_t(expected.size()));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin())) << sprite.name;
        // Steps of 5 with reads of 7 overlap by 2. The read at 10 covers bytes 10 to 16 and so
        // joins the 12-byte header to the sprite behind it.
        for (size_t at = 0; at < expected.size(); at += 5) {
            unsigned char piece[7];
            // Near the end fewer than 7 bytes are left: with 2 to go, the read must return 2.
            const size_t want = std::min<size_t>(sizeof piece, expected.size() - at);
            ASSERT_EQ(io.ReadAt(off_t64(at), piece, sizeof piece), ssize_t(want)) << at;
            EXPECT_EQ(std::memcmp(piece, expected.data() + at, want), 0) << sprite.name << " at " << at;
        }
        // A read that starts exactly at the end gives 0, not an error.
        EXPECT_EQ(io.ReadAt(off_t64(expected.size()), got.data(), 4), 0);
        // ReadAt names its own position, while Read goes on from where Seek left off, so this pair
        // tests the kept position.
        EXPECT_EQ(io.Seek(-4, SEEK_END), off_t64(expected.size() - 4));
        unsigned char last[4];
        EXPECT_EQ(io.Read(last, 4), 4);
        EXPECT_EQ(std::memcmp(last, expected.data() + expected.size() - 4, 4), 0);
        // A position before the start must be refused with a negative result.
        EXPECT_LT(io.Seek(-1, SEEK_SET), 0);
    }
}

TEST(SpriteSource, RefusesWhatIsNotAFileWithoutWaiting)
{
    TempDir dir;
    // Outlives every case below, as its guard thread is what ends an open that waits.
    const WriterlessPipe pipe(dir / "fifo.spr");
    const struct {
        std::string path;
        const char* error;
    } cases[] = {
        {pipe.Path(), "not a regular file"}, // no writer: a plain open would wait for it
        {"/dev/zero", "not a regular file"},
        {dir.Path(), "Is a directory"},
        {dir / "missing.spr", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SpriteSource source;
        const result r = source.Open(c.path);
        EXPECT_EQ(r.what, outcome::unreadable) << c.path;
        EXPECT_EQ(r.message, c.path + ": " + c.error) << c.path;
        // An open that waits would also return in the end, once the guard opens the pipe, so the
        // error alone does not prove that the refusal came at once.
        EXPECT_FALSE(pipe.WriterCame()) << c.path << ": refused only once the pipe had a writer";
    }
}

TEST(SpriteSource, TheTailIsNeverRead)
{
    // One sprite, then 4 GiB the file does not hold: walking it and
    // reading its sprite touch a few blocks, in a child that could not
    // hold the tail.
    TempDir dir;
    const std::string path = dir / "tail.spr";
    write_file(path, build_sprite(three_sprites()[0]));
    // Growing a file this way adds a hole that reads as zeros, so the 4 GiB take up next to no
    // disk space.
    ASSERT_EQ(::truncate(path.c_str(), off_t(4) << 30), 0);
    // The body runs in a forked child, whose test failures the parent would not see, so each step
    // reports by an exit code of its own: 2 for opening, 3 for the walk, 4 for the read.
    const int code = run_with_address_limit(64, [&] {
        SpriteSource source;
        std::string error;
        if (source.Open(path).what != outcome::ok) _exit(2);
        std::vector<sprite_entry> sprites = walked(source, &error);
        if (sprites.size() != 1 || !error.empty()) _exit(3);
        OneSpriteIO io(source, sprites[0]);
        unsigned char all[256];
        // The count is the 12-byte header made for the single sprite plus the sprite itself. The
        // 256 bytes of the buffer must hold both, or the read would come back short.
        if (io.ReadAt(0, all, sizeof all) != 12 + ssize_t(sprites[0].size)) _exit(4);
    });
    // The 0 comes from the helper, which leaves the child with it once the body returns.
    EXPECT_EQ(code, 0);
}

} // namespace
