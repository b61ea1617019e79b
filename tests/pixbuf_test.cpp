// SPDX-License-Identifier: MIT
// The gdk-pixbuf loader through gdk-pixbuf's own API, as GTK applications
// use it: what it tells of a file before reading it, the saver, refusals
// as GErrors, memory, and sniffing. The pixels it reads are read_test's.
// The module is the build's, or the one MIRVANE_PIXBUF_MODULE names (an
// unpacked package's).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "pixbuf_support.h"
#include "refusal_cases.h"
#include "test_support.h"

namespace {

// This runs while the program's globals are set up, before main, so the environment is registered
// by the time the tests start. googletest owns and deletes the object; the pointer kept here is
// only for looking at it.
LoaderCache* const cache = static_cast<LoaderCache*>(::testing::AddGlobalTestEnvironment(new LoaderCache));

TEST(PixbufLoader, FormatAsGdkPixbufListsIt)
{
    GSList* formats = gdk_pixbuf_get_formats();
    GdkPixbufFormat* ours = nullptr;
    for (GSList* f = formats; f != nullptr; f = f->next) {
        // The name is a fresh copy and must be freed. The format belongs to gdk-pixbuf, so ours is
        // still good once the list that led to it has been freed.
        gchar* name = gdk_pixbuf_format_get_name(static_cast<GdkPixbufFormat*>(f->data));
        if (std::strcmp(name, "riscos-sprite") == 0) ours = static_cast<GdkPixbufFormat*>(f->data);
        g_free(name);
    }
    g_slist_free(formats);
    ASSERT_NE(ours, nullptr);
    gchar** mime = gdk_pixbuf_format_get_mime_types(ours);
    EXPECT_STREQ(mime[0], "image/x-riscos-sprite");
    g_strfreev(mime);
    gchar** ext = gdk_pixbuf_format_get_extensions(ours);
    // Both the endings and their order are part of the check.
    EXPECT_STREQ(ext[0], "spr");
    EXPECT_STREQ(ext[1], "ff9");
    g_strfreev(ext);
    // gdk-pixbuf refuses to save in a format that is not marked as writable, so the saver tests
    // below depend on this too.
    EXPECT_TRUE(gdk_pixbuf_format_is_writable(ours));
}

// A pixbuf of `colours` colours in bands, the first pixel of the second
// row transparent.
GdkPixbuf* banded_pixbuf(int width, int height, int colours)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    guchar* data = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            guchar* p = data + y * stride + x * 4;
            // The bands run diagonally. With five colours k goes from 0 to 4, and k = 4 gives red
            // 148, green 211 and blue 20. From k = 7 on, red passes 255 and wraps.
            const int k = (x + y) % colours;
            p[0] = guchar(k * 37), p[1] = guchar(255 - k * 11), p[2] = guchar(k * 5);
            // The hole is in row 1 on purpose: a save that halves the rows is expected to keep
            // rows 1, 3 and 5, so a hole in row 0 would be lost. A picture one row high has no
            // hole.
            p[3] = y == 1 && x == 0 ? 0 : 255;
        }
    return pixbuf;
}

// gdk_pixbuf_save writes a sprite file that gdk-pixbuf reads back to the
// same pixels: unmasked in the new format, masked in an old screen mode.
TEST(PixbufSaver, SavesWhatItLoads)
{
    TempDir dir;
    // height_back is the number of rows expected after reading the file again, and hole says
    // whether the transparent pixel stays in the picture that is saved.
    struct save_case {
        const char* label;
        std::vector<const char*> options; // key, value, ...
        int height_back;
        bool hole;
    } cases[] = {
        {"smallest exact, opaque", {}, 6, false},
        {"depth 32", {"depth", "32"}, 6, false},
        {"mode 20, masked", {"mode", "20"}, 6, true},
        {"mode 12, masked: rows halved", {"mode", "12"}, 3, true},
    };
    for (const save_case& c : cases) {
        SCOPED_TRACE(c.label);
        GdkPixbuf* pixbuf = banded_pixbuf(9, 6, 5);
        if (!c.hole) {
            // The pixbuf already has alpha, so this makes a copy with the alpha as it was. The
            // hole is thus still there, and the pixel one rowstride in, the first of the second
            // row, is then made opaque by hand.
            GdkPixbuf* opaque = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
            guchar* p = gdk_pixbuf_get_pixels(opaque) + gdk_pixbuf_get_rowstride(opaque);
            p[3] = 255;
            g_object_unref(pixbuf);
            pixbuf = opaque;
        }
        std::vector<char*> keys, values;
        // gdk_pixbuf_savev takes two lists side by side, keys[i] going with values[i], each ended
        // by a null pointer. The pairs in options are split into them, and with no options both
        // hold just that null.
        for (size_t i = 0; i < c.options.size(); i += 2) {
            keys.push_back(const_cast<char*>(c.options[i]));
            values.push_back(const_cast<char*>(c.options[i + 1]));
        }
        keys.push_back(nullptr), values.push_back(nullptr);
        const std::string path = dir / "saved,ff9";
        GError* error = nullptr;
        ASSERT_TRUE(
            gdk_pixbuf_savev(pixbuf, path.c_str(), "riscos-sprite", keys.data(), values.data(), &error))
            << (error != nullptr ? error->message : "");
        // No format is named for reading, so the saved bytes must also be recognised as a sprite.
        GdkPixbuf* back = gdk_pixbuf_new_from_file(path.c_str(), &error);
        ASSERT_NE(back, nullptr) << (error != nullptr ? error->message : "");
        const pixels got = of(back);
        ASSERT_EQ(got.width, 9);
        ASSERT_EQ(got.height, c.height_back);
        const pixels want = of(pixbuf);
        for (int y = 0; y < got.height; ++y) {
            // Where the rows were halved, row y that comes back is compared with the lower of its
            // pair in the source: 0 with 1, 1 with 3, 2 with 5.
            const int from = c.height_back == 6 ? y : 2 * y + 1;
            for (int x = 0; x < 9; ++x) {
                const uint8_t* g = &got.rgba[size_t(y * 9 + x) * 4];
                const uint8_t* w = &want.rgba[size_t(from * 9 + x) * 4];
                // The colour under a transparent pixel need not survive the save, so only its
                // alpha is compared; for the rest all four bytes must be equal.
                if (w[3] == 0) {
                    EXPECT_EQ(g[3], 0) << x << ", " << y;
                } else {
                    EXPECT_TRUE(std::equal(g, g + 4, w)) << x << ", " << y;
                }
            }
        }
        g_object_unref(back);
        g_object_unref(pixbuf);
    }
}

// A save reads the pixbuf a row at a time and holds, of the sprite, only
// its mask: a large pixbuf costs little beside itself, to a file or a
// buffer. What cannot be written at all is refused before a byte is,
// with the readers' own words.
TEST(PixbufSaver, SavingCostsLittleBesideThePixbuf)
{
    TempDir dir;
    const std::string path = dir / "large,ff9";
    GdkPixbuf* pixbuf = nullptr;
    const long growth = peak_growth_kib(
        [&] {
            pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, int(large_side), int(large_side));
            guchar* p = gdk_pixbuf_get_pixels(pixbuf);
            const size_t stride = size_t(gdk_pixbuf_get_rowstride(pixbuf));
            for (size_t y = 0; y < large_side; ++y)
                for (size_t x = 0; x < large_side; ++x) {
                    guchar* at = p + y * stride + x * 3;
                    at[0] = guchar(x), at[1] = guchar(y), at[2] = guchar(x ^ y);
                }
            // The saver and gdk-pixbuf's own start-up in first.
            GdkPixbuf* small = banded_pixbuf(4, 4, 5);
            gchar* buffer = nullptr;
            gsize size = 0;
            if (!gdk_pixbuf_save_to_buffer(small, &buffer, &size, "riscos-sprite", nullptr, nullptr))
                ::_exit(1);
            g_free(buffer);
            g_object_unref(small);
        },
        [&] {
            if (!gdk_pixbuf_save(pixbuf, path.c_str(), "riscos-sprite", nullptr, nullptr)) ::_exit(1);
        });
    ASSERT_GE(growth, 0) << "the pixbuf should be saved";
    std::printf("pixbuf saver: %ld KiB above a 48 MiB pixbuf\n", growth);
    EXPECT_EQ(read_file(path).size(), 12 + 44 + size_t(large_side) * large_side * 4);
#ifndef UNDER_SANITIZER
    EXPECT_LT(growth, 16 * 1024) << "KiB";
#endif

    GdkPixbuf* wide = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 16777217, 1);
    ASSERT_NE(wide, nullptr);
    gdk_pixbuf_fill(wide, 0);
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    EXPECT_FALSE(gdk_pixbuf_save_to_buffer(wide, &buffer, &size, "riscos-sprite", &error, nullptr));
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->message, "RISC OS sprite: too large: 16777217 x 1 pixels: a bitmap stream states no "
                                 "side longer than 16777216");
    g_clear_error(&error);
    g_free(buffer);
    g_object_unref(wide);
}

// The options of a save as its caller gave them, null-ended.
struct save_options {
    // Keys and values in turn; a last key without its value ends the
    // values first, as a caller's arrays of unequal length do.
    explicit save_options(const std::vector<const char*>& pairs)
    {
        for (size_t i = 0; i < pairs.size(); ++i)
            (i % 2 == 0 ? keys : values).push_back(const_cast<char*>(pairs[i]));
        keys.push_back(nullptr), values.push_back(nullptr);
    }
    std::vector<char*> keys, values;
};

// Options it cannot take are GErrors in gdk_pixbuf_save's own terms, its
// keys and values, and nothing is written. gdk-pixbuf opens the file
// before it asks the saver and deletes it when a save fails, whatever the
// format: a refused save of an existing file loses it, as the README
// says, unless the caller saves to a buffer and writes the file itself.
TEST(PixbufSaver, RefusalsSpeakOfItsOptions)
{
    TempDir dir;
    GdkPixbuf* pixbuf = banded_pixbuf(4, 4, 5);
    const struct {
        std::vector<const char*> options;
        const char* why;
    } cases[] = {
        {{"depth", "3"}, "a depth is 1, 2, 4, 8, 16 or 32 bits"},
        {{"mode", "3"}, "mode 3 is no screen mode with a depth (0-28 but 3, 7 and 22)"},
        {{"mode", "99"}, "mode is a screen mode from 0 to 28"},
        {{"mode", "12", "dpi", "90"}, "a screen mode states its own pixel shape; give mode or dpi, not both"},
        {{"mode", "12", "alpha", "yes"},
         "old-format sprites have no alpha mask; alpha=yes needs the new format"},
        {{"depth", "32", "palette", "default"}, "only sprites of up to 8 bits have a palette"},
        {{"dither", "yes"}, "dithering goes with a default or given palette"},
        {{"name", "far too long a name"},
         "a sprite name holds at most 12 characters, 'far too long a name' has 19"},
        {{"quality", "90"}, "no option quality (depth, mode, dpi, palette, dither, alpha, name)"},
        {{"depth"}, "option depth has no value"},
    };
    for (const auto& c : cases) {
        save_options options(c.options);
        SCOPED_TRACE(c.why);
        gchar* buffer = nullptr;
        gsize size = 0;
        GError* error = nullptr;
        EXPECT_FALSE(gdk_pixbuf_save_to_bufferv(pixbuf, &buffer, &size, "riscos-sprite", options.keys.data(),
                                                options.values.data(), &error));
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->domain, GDK_PIXBUF_ERROR);
        EXPECT_STREQ(error->message, c.why);
        g_clear_error(&error);
        g_free(buffer);

        const std::string path = dir / "kept,ff9";
        write_file(path, bytes{'k', 'e', 'p', 't'});
        EXPECT_FALSE(gdk_pixbuf_savev(pixbuf, path.c_str(), "riscos-sprite", options.keys.data(),
                                      options.values.data(), &error));
        g_clear_error(&error);
        EXPECT_FALSE(std::filesystem::exists(path)) << "gdk-pixbuf keeps a file it failed to save";
    }
    g_object_unref(pixbuf);
}

// The sprite is "sprite" unless the option "name" names it, as UTF-8
// text: RISC OS's Latin-1 letters are kept, ASCII ones in lower case.
TEST(PixbufSaver, NamedByItsNameOption)
{
    GdkPixbuf* pixbuf = banded_pixbuf(4, 2, 3);
    const struct {
        std::vector<const char*> options;
        std::string name;
    } cases[] = {{{}, "sprite"}, {{"name", "Icon"}, "icon"}, {{"name", "Caf\u00e9"}, "caf\xe9"}};
    for (const auto& c : cases) {
        save_options options(c.options);
        gchar* buffer = nullptr;
        gsize size = 0;
        GError* error = nullptr;
        ASSERT_TRUE(gdk_pixbuf_save_to_bufferv(pixbuf, &buffer, &size, "riscos-sprite", options.keys.data(),
                                               options.values.data(), &error))
            << error->message;
        ASSERT_GT(size, 28u);
        EXPECT_EQ(std::string(buffer + 16, strnlen(buffer + 16, 12)), c.name);
        g_free(buffer);
    }
    g_object_unref(pixbuf);
}

// A depth too small for the pixbuf's colours is no refusal, which would
// lose the file: each pixel takes the nearest of the depth's default
// colours, as "palette" "default" would.
TEST(PixbufSaver, ADepthTooSmallTakesTheNearestColours)
{
    TempDir dir;
    GdkPixbuf* pixbuf = banded_pixbuf(8, 4, 5);
    const std::string path = dir / "kept,ff9";
    write_file(path, bytes{'k', 'e', 'p', 't'});
    GError* error = nullptr;
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "riscos-sprite", &error, "depth", "1", nullptr))
        << error->message;
    GdkPixbuf* back = gdk_pixbuf_new_from_file(path.c_str(), &error);
    ASSERT_NE(back, nullptr) << error->message;
    const pixels got = of(back);
    ASSERT_EQ(got.width, 8);
    for (size_t i = 0; i < got.rgba.size(); i += 4) {
        if (got.rgba[i + 3] == 0) continue;
        const bool black_or_white = (got.rgba[i] == 0 || got.rgba[i] == 255) &&
                                    got.rgba[i + 1] == got.rgba[i] && got.rgba[i + 2] == got.rgba[i];
        EXPECT_TRUE(black_or_white) << i / 4;
    }
    g_object_unref(back);
    g_object_unref(pixbuf);
}

// What gdk-pixbuf tells of a real file before reading it: the size
// `riscos-sprite convert` gives.
TEST(PixbufLoader, FileInfoOfRealSprites)
{
    if (!have_real_sprites()) GTEST_SKIP() << "no shared sprites at " << sprites_dir;
    TempDir dir;
    int told = 0;
    for (const manifest_row& row : read_manifest()) {
        if (row.reader != "accept") continue;
        const std::string file = std::string(sprites_dir) + "/" + row.file;
        const rgba_image expected = rgba32_reference(file, dir);
        gint width = 0, height = 0;
        EXPECT_NE(gdk_pixbuf_get_file_info(file.c_str(), &width, &height), nullptr) << row.file;
        EXPECT_EQ(width, int(expected.width)) << row.file;
        EXPECT_EQ(height, int(expected.height)) << row.file;
        GError* error = nullptr;
        GdkPixbuf* whole = gdk_pixbuf_new_from_file(file.c_str(), &error);
        ASSERT_NE(whole, nullptr) << row.file << ": " << (error != nullptr ? error->message : "");
        g_object_unref(whole);
        ++told;
    }
    EXPECT_GE(told, 10);
    EXPECT_TRUE(read_file(cache->fConfig / "Mirvane_Settings") == LoaderCache::setting)
        << "the user's setting is neither changed nor used";
}

TEST(PixbufLoader, RefusalsAreErrors)
{
    const bytes sprite = build_sprite(small_masked_sprite());
    // Both fields become 0x7FFFFFFF, one less than the real size. 2^31 words by 2^31 rows is 2^62
    // words or 2^64 bytes, which is 0 in 64 bits, so a check made on the wrapped product would
    // find that the file is long enough.
    bytes wrapping = sprite;
    // width_words and height_lines of 2^31 words: the size wraps to 0.
    for (size_t at : {size_t(28), size_t(32)})
        wrapping[at] = 0xFF, wrapping[at + 1] = 0xFF, wrapping[at + 2] = 0xFF, wrapping[at + 3] = 0x7F;
    // The sprite begins at byte 12 and the header ends at byte 56, so 44 says that the sprite is
    // its header and nothing more. That agrees with an image size wrapped to 0, so this field does
    // not give the false size away.
    wrapping[12] = 44, wrapping[13] = wrapping[14] = wrapping[15] = 0;
    wrapping[48] = 44; // no mask
    const struct {
        const char* what;
        bytes data;
        GdkPixbufError code;
        const char* words;
    } cases[] = {
        {"not a sprite", bytes{'h', 'e', 'l', 'l', 'o'}, GDK_PIXBUF_ERROR_UNKNOWN_TYPE,
         "the file ends at byte 5, before the 56 bytes of a sprite's header"},
        {"truncated", bytes(sprite.begin(), sprite.end() - 3), GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "truncated"},
        {"wrapping header", wrapping, GDK_PIXBUF_ERROR_UNKNOWN_TYPE,
         "a bitmap stream states no side longer than"},
    };
    for (const auto& c : cases) {
        GError* error = nullptr;
        // The type is named so that the module itself has to refuse; by sniffing, gdk-pixbuf might
        // turn the bytes away before the module saw them.
        GdkPixbuf* pixbuf = load_in_pieces(c.data, 5, &error, "riscos-sprite");
        EXPECT_EQ(pixbuf, nullptr) << c.what;
        ASSERT_NE(error, nullptr) << c.what;
        EXPECT_EQ(error->domain, GDK_PIXBUF_ERROR) << c.what;
        EXPECT_EQ(error->code, c.code) << c.what << ": " << error->message;
        EXPECT_NE(std::strstr(error->message, c.words), nullptr) << c.what << ": " << error->message;
        g_error_free(error);
    }
    // A file that says it is a sprite but ends early.
    TempDir dir;
    // Here no type is named: the header is whole, so the file is still taken for a sprite, and the
    // missing three bytes come to light only while it loads.
    write_file(dir / "cut.spr", bytes(sprite.begin(), sprite.end() - 3));
    GError* error = nullptr;
    EXPECT_EQ(gdk_pixbuf_new_from_file((dir / "cut.spr").c_str(), &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::strstr(error->message, "truncated"), nullptr) << error->message;
    g_error_free(error);
}

// Each rule's words as the GError's message, in pieces and from a file.
TEST(PixbufLoader, RefusalsNameTheirRule)
{
    TempDir dir;
    for (const refusal_case& c : refusal_cases()) {
        // A file that ends too soon is reported as a corrupt image, and one that breaks another
        // rule as an unknown type. Callers can tell the two apart by the code alone.
        const GdkPixbufError code =
            c.truncated ? GDK_PIXBUF_ERROR_CORRUPT_IMAGE : GDK_PIXBUF_ERROR_UNKNOWN_TYPE;
        GError* error = nullptr;
        EXPECT_EQ(load_in_pieces(c.file, 5, &error, "riscos-sprite"), nullptr) << c.rule;
        ASSERT_NE(error, nullptr) << c.rule;
        EXPECT_EQ(error->code, code) << c.rule << ": " << error->message;
        // The whole message is compared here, prefix included, while the check on the file below
        // only looks for the rule's words within it.
        EXPECT_EQ(std::string(error->message), "RISC OS sprite: " + c.words) << c.rule;
        g_error_free(error);

        // The rule's name becomes the file's name, since / binds before +, so a rule has to be
        // named with characters a file name can hold.
        const std::string file = dir / c.rule + ".spr";
        write_file(file, c.file);
        // The error above was freed but the variable still points at it, and a call that reports
        // an error needs it to be null.
        error = nullptr;
        EXPECT_EQ(gdk_pixbuf_new_from_file(file.c_str(), &error), nullptr) << c.rule;
        // Only a file gdk-pixbuf takes for a sprite reaches the loader.
        if (error != nullptr && error->domain == GDK_PIXBUF_ERROR && error->code == code) {
            EXPECT_NE(std::strstr(error->message, c.words.c_str()), nullptr)
                << c.rule << ": " << error->message;
        }
        if (error != nullptr) g_error_free(error);
    }
}

TEST(PixbufLoader, LongTailsAndHugeClaimsCostLittle)
{
    TempDir dir;
    bytes tailed = build_sprite(small_masked_sprite());
    const size_t sprite_bytes = tailed.size();
    // The tail is 64 x 2^20 = 67108864 bytes put after a whole sprite, which itself stays
    // loadable.
    tailed.resize(sprite_bytes + (size_t(64) << 20), 0x5A);
    write_file(dir / "tailed.spr", tailed);
    const long growth = peak_growth_kib([] {},
                                        [&] {
                                            GdkPixbuf* whole = gdk_pixbuf_new_from_file(
                                                (dir / "tailed.spr").c_str(), nullptr);
                                            GdkPixbuf* pieces = load_in_pieces(tailed, 65536, nullptr);
                                            // _exit ends the measured process at once, without the
                                            // exit handlers of the test program; the check on
                                            // growth below is where such a failed load shows.
                                            if (whole == nullptr || pieces == nullptr) ::_exit(1);
                                        });
    EXPECT_GE(growth, 0) << "the sprite before the tail should load";
    // The limit of 16384 KiB is 16 MiB, a quarter of the tail, so a loader that kept even one copy
    // of the tail would go past it.
    EXPECT_LT(growth, 16 * 1024) << "KiB, for a 64 MiB tail";

    // The claim is 32768 x 32767 pixels, which at four bytes each is 4294836224 bytes, just short
    // of 2^32. The refusal must name the size and come as a lack of memory, not as a corrupt file.
    write_file(dir / "huge.spr", build_sprite(huge_claim()));
    GError* error = nullptr;
    EXPECT_EQ(gdk_pixbuf_new_from_file((dir / "huge.spr").c_str(), &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY) << error->message;
    EXPECT_NE(std::strstr(error->message, "too large: 32768 x 32767"), nullptr) << error->message;
    g_clear_error(&error);
    // Given in pieces of three bytes and without a type, the same claim must first be recognised
    // as a sprite and then refused with the same code.
    EXPECT_EQ(load_in_pieces(build_sprite(huge_claim()), 3, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY) << error->message;
    g_clear_error(&error);
}

// What a loader told of its pixbuf while it loaded.
struct progress {
    // sized and prepared count how often their signals came, so a second announcement shows as
    // well as a missing one.
    int sized = 0;
    int prepared = 0;
    int width = 0, height = 0; // at prepared
    int next_row = 0;          // the row after the last updated, when they came in order
    // It starts true and is only ever combined with &&, so one signal out of turn leaves it false
    // for good.
    bool in_order = true;
};

// The loader tells the size once the header is judged, announces the
// pixbuf as its rows begin, then each row as it is written, top to
// bottom, every row once.
TEST(PixbufLoader, AnnouncesThePixbufThenEachRow)
{
    sprite_recipe s = small_masked_sprite();
    s.height_lines = 5;
    // resize keeps the words the recipe had and fills only the added ones. A height_lines of 5
    // stands for six rows, the 6 checked below.
    s.image.resize(words_of(s), 0x11111111);
    s.mask.resize(words_of(s), 0xFFFFFFFF);
    const bytes file = build_sprite(s);
    for (size_t piece : {file.size(), size_t(5)}) {
        progress seen;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        // The plus turns the lambda into a plain function pointer, which G_CALLBACK then casts.
        // The cast hides a wrong parameter list from the compiler, so each lambda has to match its
        // signal's own. seen is passed by address and must outlast the loader, which is released
        // at the end of the same pass.
        g_signal_connect(loader, "size-prepared",
                         G_CALLBACK(+[](GdkPixbufLoader*, gint, gint, gpointer data) {
                             ++static_cast<progress*>(data)->sized;
                         }),
                         &seen);
        g_signal_connect(loader, "area-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, gpointer data) {
                             auto* p = static_cast<progress*>(data);
                             // The loader has a pixbuf to give from this signal on, so the size is
                             // read here. By now the size must have been told exactly once.
                             GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(l);
                             ++p->prepared;
                             p->in_order = p->in_order && p->sized == 1;
                             p->width = gdk_pixbuf_get_width(pixbuf);
                             p->height = gdk_pixbuf_get_height(pixbuf);
                         }),
                         &seen);
        g_signal_connect(
            loader, "area-updated",
            G_CALLBACK(+[](GdkPixbufLoader*, gint x, gint y, gint width, gint height, gpointer data) {
                auto* p = static_cast<progress*>(data);
                // Each update must cover the full width and begin where the last one ended. After
                // rows 0 to 2 next_row is 3, so an update at 2, a repeat, or at 4, a gap, is out
                // of order. Several rows in one update are allowed.
                p->in_order = p->in_order && p->prepared == 1 && x == 0 && width == p->width &&
                              y == p->next_row && height >= 1;
                p->next_row = y + height;
            }),
            &seen);
        bool ok = true;
        for (size_t at = 0; ok && at < file.size(); at += piece)
            ok =
                gdk_pixbuf_loader_write(loader, file.data() + at, std::min(piece, file.size() - at), nullptr);
        // As in load_in_pieces, the close comes first in the expression so that it happens even
        // when a write failed.
        ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
        EXPECT_TRUE(ok) << piece;
        EXPECT_EQ(seen.sized, 1) << piece;
        EXPECT_EQ(seen.prepared, 1) << piece;
        EXPECT_EQ(seen.width, 8) << piece;
        EXPECT_EQ(seen.height, 6) << piece;
        EXPECT_TRUE(seen.in_order) << piece;
        // Ending at 6 with in_order still true means that the updates covered rows 0 to 5 without
        // a gap or a repeat.
        EXPECT_EQ(seen.next_row, 6) << piece;
        g_object_unref(loader);
    }
}

// The pixel a large_full_colour_file() holds at `i`, row by row, as R, G, B.
bool large_pixel_right(const guchar* p, size_t i)
{
    // The product is cut to 32 bits and then to the low 24. Pixel 1 gives 0x3779B1, so red 0xB1,
    // green 0x79 and blue 0x37. Pixel 0 is plain black, which an unwritten buffer could show too,
    // so pixel 1 is the better one to check.
    const uint32_t word = uint32_t(i * 0x9E3779B1u) & 0x00FFFFFF;
    return p[0] == (word & 0xFF) && p[1] == ((word >> 8) & 0xFF) && p[2] == (word >> 16) && p[3] == 255;
}

// A file is read where it lies: the add-on's words, its output and the
// pixbuf, and nothing of their size besides. A loader is given the bytes
// and holds them while the add-on reads its words, but lets them go before
// the pixbuf is made: three images at any one time either way.
TEST(PixbufLoader, LargeSpritePeaksNearItsImages)
{
    TempDir dir;
    const bytes large = large_full_colour_file();
    write_file(dir / "large.spr", large);
    const bytes small = build_sprite(small_masked_sprite());
    write_file(dir / "small.spr", small);
    const std::string file = dir / "large.spr", small_file = dir / "small.spr";
    // The load is held as a function so that it can run inside the measured part; most is the
    // allowed peak as a multiple of the image's size.
    struct read_case {
        const char* what;
        std::function<GdkPixbuf*()> load;
        double most;
    };
    const read_case cases[] = {
        {"gdk_pixbuf_new_from_file", [&] { return gdk_pixbuf_new_from_file(file.c_str(), nullptr); },
         most_times_the_image},
        {"GdkPixbufLoader", [&] { return load_in_pieces(large, 65536, nullptr); }, most_times_the_image},
    };
    for (const read_case& c : cases) {
        // The first function brings the libraries in with a small sprite and releases it, both
        // ways of loading included, so the growth measured over the second is mostly that of the
        // large picture.
        const long growth = peak_growth_kib(
            [&] {
                // The loader, the add-on and gdk-pixbuf's own start-up in first.
                GdkPixbuf* warm = gdk_pixbuf_new_from_file(small_file.c_str(), nullptr);
                GdkPixbuf* pieces = load_in_pieces(small, 65536, nullptr);
                if (warm == nullptr || pieces == nullptr) ::_exit(1);
                g_object_unref(warm);
                g_object_unref(pieces);
            },
            [&] {
                GdkPixbuf* pixbuf = c.load();
                if (pixbuf == nullptr) ::_exit(1);
                // gdk_pixbuf_get_pixels may copy the data of a read-only pixbuf, which would add
                // an image to the peak; reading without the right to write needs no copy.
                const guchar* p = gdk_pixbuf_read_pixels(pixbuf);
                // The picture is square, so the last pixel is at row last and column last, with
                // index last * large_side + last. Checking it along with pixel 1 catches a picture
                // that was only partly written.
                const size_t stride = size_t(gdk_pixbuf_get_rowstride(pixbuf)), last = large_side - 1;
                if (gdk_pixbuf_get_width(pixbuf) != int(large_side) || !large_pixel_right(p + 4, 1) ||
                    !large_pixel_right(p + last * stride + last * 4, last * large_side + last))
                    ::_exit(1);
            });
        ASSERT_GT(growth, 0) << c.what << ": the large sprite should load";
        std::printf("%s peak: %.2f x the image above the bare process\n", c.what, times_the_image(growth));
#ifndef UNDER_SANITIZER
        // A sanitizer's own bookkeeping adds to the peak, so in such a build the figure is printed
        // but not judged.
        EXPECT_LE(times_the_image(growth), c.most) << c.what << ": " << growth << " KiB";
#endif
    }
}

// What the MIME database says `data` is, from its bytes alone.
std::string sniffed(const bytes& data)
{
    // With no file name the guess rests on the bytes alone. The string is newly allocated, so it
    // is copied and then freed.
    gchar* type = g_content_type_guess(nullptr, data.data(), data.size(), nullptr);
    std::string out = type;
    g_free(type);
    return out;
}

bytes saved_as(const char* type)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 16, 16);
    gdk_pixbuf_fill(pixbuf, 0x336699ff);
    gchar* buffer = nullptr;
    gsize size = 0;
    // The first null is the place for an error, the second ends the list of options. A failed save
    // gives empty bytes, which the caller refuses before sniffing them.
    const bool ok = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr);
    g_object_unref(pixbuf);
    bytes out;
    if (ok) out.assign(buffer, buffer + size);
    g_free(buffer);
    return out;
}

// The first sprite's header of a file of any sprite count, and other
// formats' files that share some of its bytes.
TEST(PixbufLoader, SpriteFilesAreSniffedWhateverTheirCount)
{
    sprite_recipe s = small_masked_sprite();
    // 65546 is 65536 + 10, so its low two bytes are those of ten sprites while the third is no
    // longer 0.
    for (const uint32_t count : {1u, 2u, 10u, 40u, 149u, 387u, 1000u, 65546u, 1u << 20}) {
        s.sprite_count = count;
        EXPECT_EQ(sniffed(build_sprite(s)), "image/x-riscos-sprite") << count << " sprites";
    }
    bytes file = build_sprite(small_masked_sprite());
    for (uint32_t count = 0; count <= 1100; ++count) {
        // The count is the file's first word, lowest byte first: 1000 = 0x3E8 is written as E8 03
        // 00 00. The rest of the file stays as built, so only the count can change the answer.
        for (int i = 0; i < 4; ++i) file[size_t(i)] = uint8_t(count >> (8 * i));
        EXPECT_EQ(sniffed(file), "image/x-riscos-sprite") << count << " sprites";
    }
    if (have_real_sprites()) {
        // Rows are not filtered by their reader column here: a file the reader would refuse must
        // still be recognised as a sprite file.
        for (const manifest_row& row : read_manifest()) {
            EXPECT_EQ(sniffed(read_file(std::string(sprites_dir) + "/" + row.file)), "image/x-riscos-sprite")
                << row.file;
        }
    }

    // A BMP of 512 x 512 x 32 bits without a resolution: its size puts 16
    // at byte 4, and most of the sprite header's other fields read 0.
    bytes bmp(54, 0);
    // Each pair is an offset and a value, lowest byte first. The size is 54 + 1048576 = 1048630 =
    // 0x100036, so bytes 2 to 5 read 36 00 10 00, which is the 16 at byte 4. The fields at 26 and
    // 28 are two bytes wide, the others four.
    const uint32_t bmp_fields[][2] = {
        {2, 54 + 512 * 512 * 4}, {10, 54}, {14, 40}, {18, 512}, {22, 512}, {26, 1}, {28, 32},
        {34, 512 * 512 * 4}};
    for (const auto& [at, value] : bmp_fields)
        for (size_t i = 0; i < (at == 26 || at == 28 ? 2u : 4u); ++i) bmp[at + i] = uint8_t(value >> (8 * i));
    bmp[0] = 'B', bmp[1] = 'M';
    // The file gets its full stated length. The table uses it twice, as its first 64 bytes and
    // whole, since a rule may look further than the header.
    bmp.resize(54 + 512 * 512 * 4, 0);
    bytes pcx(128, 0);
    pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[8] = 15, pcx[10] = 15, pcx[65] = 3, pcx[66] = 16;
    const std::string gif = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,"
                            "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";
    const std::string pdf =
        "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    const bytes gzip = {0x1f, 0x8b, 0x08, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x03,
                        0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The loaders of the other formats are not in this test's cache: these
    // are made by hand.
    bytes ico = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0x68, 4, 0, 0, 22, 0, 0, 0};
    // The entry states 0x468 = 1128 bytes of image at offset 22: a 40-byte header, 16 x 16 x 4 =
    // 1024 bytes of pixels and a mask of 16 rows of 4 bytes.
    ico.resize(22 + 0x468, 0);
    bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0, 1, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    // The running test program serves as the ELF file. How it was linked decides which ELF type it
    // is, so the table names no type and only the beginning of the answer is checked, which no
    // image type matches.
    bytes elf = read_file("/proc/self/exe");
    elf.resize(4096);
    const struct {
        const char* what;
        bytes data;
        const char* type;
    } others[] = {
        {"PNG", saved_as("png"), "image/png"},
        {"JPEG", saved_as("jpeg"), "image/jpeg"},
        {"BMP", bytes(bmp.begin(), bmp.begin() + 64), "image/bmp"},
        {"BMP of 1 MiB", bmp, "image/bmp"},
        {"ICO", ico, "image/vnd.microsoft.icon"},
        {"TIFF", tiff, "image/tiff"},
        {"GIF", bytes(gif.begin(), gif.end()), "image/gif"},
        {"PCX", pcx, "image/vnd.zbrush.pcx"},
        {"PDF", bytes(pdf.begin(), pdf.end()), "application/pdf"},
        {"gzip", gzip, "application/gzip"},
        {"ELF", elf, nullptr},
    };
    for (const auto& o : others) {
        // A picture that could not be saved, or a file that could not be read, would be sniffed as
        // empty data and say nothing about the rules.
        ASSERT_FALSE(o.data.empty()) << o.what;
        const std::string type = sniffed(o.data);
        if (o.type != nullptr)
            EXPECT_EQ(type, o.type) << o.what;
        else
            EXPECT_EQ(type.rfind("application/x-", 0), 0u) << o.what << ": " << type;
    }
}

// The database as the package installs it: Debian's shared-mime-info and
// ours in one mime/packages folder, so that a tie between rules would be
// settled by neither. A sprite count whose low 16 bits are an ARC
// archive's first bytes (538 = 0x021A), and headers whose free fields
// (the count, the free offset, the next offset, the name, the size) spell
// the signatures of Debian's rules of priority 60 to 90, are still sprite
// files: sniffed from the bytes alone by a program of its own, reading only
// this database.
TEST(MimePackage, SpriteCountsLikeOtherSignaturesInAnInstalledDatabase)
{
    const std::string debian = "/usr/share/mime/packages/freedesktop.org.xml";
    if (!std::filesystem::exists(debian) || !std::filesystem::exists("/usr/bin/gio"))
        GTEST_SKIP() << "needs shared-mime-info's " << debian << " and gio";
    TempDir db;
    std::filesystem::create_directories(db / "mime" / "packages");
    // The home folder stays empty, so the user's own MIME types play no part in the answer.
    std::filesystem::create_directories(db / "home");
    std::filesystem::copy_file(debian, db / "mime" / "packages" / "freedesktop.org.xml");
    std::filesystem::copy_file(mime_package_path(), db / "mime" / "packages" / "mirvane.xml");
    const run_result updated = run({"/usr/bin/update-mime-database", db / "mime"});
    ASSERT_EQ(updated.exit_code, 0) << updated.err;

    // No rule of Debian's may tie ours or outrank it.
    const auto priorities = [](const bytes& xml) {
        // The XML is searched as text for priorities that are written out. A rule without one has
        // the default of 50, so leaving it out of the list matters only if ours were no higher
        // than that.
        const std::string text(xml.begin(), xml.end());
        const std::regex priority("priority=\"([0-9]+)\"");
        std::vector<int> found;
        for (auto m = std::sregex_iterator(text.begin(), text.end(), priority); m != std::sregex_iterator();
             ++m)
            found.push_back(std::stoi((*m)[1]));
        return found;
    };
    const std::vector<int> ours = priorities(read_file(mime_package_path())),
                           theirs = priorities(read_file(debian));
    // One priority in our package means that ours[0] speaks for its rules as a whole; a second one
    // would have to be compared too.
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_LT(*std::max_element(theirs.begin(), theirs.end()), ours[0]);

    std::vector<uint32_t> counts;
    // Six values, four settings of the high half and three neighbours give 72 counts. 0x021A is
    // stored as 1A 02, the look of an archive's first bytes, and the values one below and one
    // above make sure that the near misses are sprites too.
    for (const uint32_t arc : {0x021Au, 0x031Au, 0x041Au, 0x061Au, 0x081Au, 0x091Au})
        for (const uint32_t high : {0x0u, 0x10000u, 0x7F7F0000u, 0x80000000u})
            for (const uint32_t near : {arc - 1, arc, arc + 1}) counts.push_back(high | near);
    // One signature may need several pieces, each with its offset in the file. Only the first
    // piece carries a name, which is the one used for the report.
    struct spelled {
        const char* what;
        size_t at;
        std::string bytes;
    };
    // The offsets aim at free fields: 0 is the count, 8 the free offset, 16 the name and 28 the
    // width. "<FictionBook" fills the twelve bytes of the name exactly, while "<!DOCTYPE svg" is
    // one longer and runs into the width.
    const std::vector<std::vector<spelled>> signatures = {
        {{"EPS (90)", 0, "%!PS"}, {"", 15, "EPS"}},
        {{"binary EPS (90)", 0, "\xC5\xD0\xD3\xC6"}},
        {{"FLAC in Ogg (80)", 0, "OggS"}, {"", 28, "fLaC"}},
        {{"SVG (80)", 0, "<svg"}},
        {{"SVG by its doctype (80)", 16, "<!DOCTYPE svg"}},
        {{"JSON schema (80)", 0, "{"}, {"", 16, "\"$schema\":"}},
        {{"CorelDRAW (80)", 8, "CDRXvrsn"}},
        {{"Quake PAK (80)", 0, "PACK"}},
        {{"ASTC (80)", 0, "\x13\xAB\xA1\x5C"}},
        {{"DjVu (80)", 0, "FORM"}, {"", 8, "DJVU"}},
        {{"NIFF (80)", 0, "IIN1"}},
        {{"PHP (80)", 16, "<?php"}},
        {{"FictionBook (80)", 16, "<FictionBook"}},
        {{"Atom (70)", 16, "<feed "}},
        {{"zipped FictionBook (70)", 0, std::string("PK\3\4", 4)}, {"", 30, ".fb2"}},
        {{"ZIP (60)", 0, std::string("PK\3\4", 4)}},
        {{"RAR (60)", 0, "Rar!"}},
    };
    TempDir files;
    std::vector<std::string> args = {"/usr/bin/gio", "info", "-a", "standard::content-type"};
    // gio reports a file by its URI, so the descriptions are kept under that form of the name. It
    // also counts how many answers to expect.
    std::map<std::string, std::string> what_of;
    const bytes sprite = build_sprite(small_masked_sprite());
    for (const uint32_t count : counts) {
        bytes file = sprite;
        for (int i = 0; i < 4; ++i) file[size_t(i)] = uint8_t(count >> (8 * i));
        const std::string name = files / ("count-" + std::to_string(count));
        write_file(name, file);
        args.push_back(name);
        what_of["file://" + name] = std::to_string(count) + " sprites";
    }
    for (const std::vector<spelled>& signature : signatures) {
        bytes file = sprite;
        // The pieces overwrite bytes and do not insert them, so the file keeps its length; the
        // furthest one ends at byte 34, well inside the 56 bytes of the header.
        for (const spelled& s : signature)
            std::copy(s.bytes.begin(), s.bytes.end(), file.begin() + long(s.at));
        // args grows by one with each file, so its size gives every file a number of its own.
        const std::string name = files / ("like-" + std::to_string(args.size()));
        write_file(name, file);
        args.push_back(name);
        what_of["file://" + name] = std::string("a header spelling ") + signature[0].what;
    }
    // A single run of gio answers for the files together, and both variables keep it to this
    // database, so that the system's own cannot decide.
    const run_result sniffed = run(args, {"XDG_DATA_DIRS=" + db.Path(), "XDG_DATA_HOME=" + (db / "home")});
    ASSERT_EQ(sniffed.exit_code, 0) << sniffed.err;
    // "uri: file:///..." then, among the attributes, "standard::content-type: TYPE".
    std::istringstream lines(sniffed.out);
    std::string line, uri;
    size_t seen = 0;
    while (std::getline(lines, line)) {
        // The URI comes before the attributes of its file, so it is remembered until the type line
        // turns up.
        if (line.rfind("uri: ", 0) == 0) uri = line.substr(5);
        const size_t at = line.find("standard::content-type: ");
        if (at == std::string::npos) continue;
        ++seen;
        // "standard::content-type: " is 24 characters long, so what follows is the type alone.
        EXPECT_EQ(line.substr(at + 24), "image/x-riscos-sprite") << what_of[uri];
    }
    // Each file must have had its answer; were the output laid out differently, the loop would
    // find no type lines and check nothing.
    EXPECT_EQ(seen, what_of.size()) << sniffed.out;
}

// gdk-pixbuf picks its loader from the MIME type sniffed from the bytes
// alone, whatever the name says.
TEST(PixbufLoader, TenSpritesOpenUnderAnyName)
{
    TempDir dir;
    const bytes file = build_sprite_file(std::vector<sprite_recipe>(10, small_masked_sprite()));
    // The low byte of the count must really be ten, the byte that also begins the PCX file made
    // above, or the test would not cover that likeness.
    ASSERT_EQ(file[0], 10);
    for (const char* name : {"x.spr", "X,ff9", "x"}) {
        write_file(dir / name, file);
        GError* error = nullptr;
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file((dir / name).c_str(), &error);
        ASSERT_NE(pixbuf, nullptr) << name << ": " << error->message;
        EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 8) << name;
        g_object_unref(pixbuf);
    }
}

} // namespace
