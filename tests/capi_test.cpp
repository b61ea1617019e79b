// SPDX-License-Identifier: MIT
// The C interface, libmirvane.so, used as a C host uses it: files opened by
// path and from bytes, their sprites listed and decoded with the pixels and
// words the command line gives, palettes and indices that agree with the
// RGBA, pictures made into the bytes `riscos-sprite create` writes, and
// files changed as `add`, `remove` and `rename` change them.
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "mirvane.h"
#include "test_support.h"

namespace {

// Calls the C interface and holds its answers against known values and against what the
// command-line program makes of the same input. Recipes are built into sprite files in memory,
// opened as handles, then described, decoded, turned into PNGs or edited as areas; the way back
// encodes RGBA pictures into sprite files. Handles, errors and byte blocks belong to the caller,
// so small deleters release them through the interface's own functions. Each call's code and error
// pass through one helper, which also requires an error object to be there exactly when the code
// is a failure.
struct error_free {
    void operator()(mirvane_error* e) const { mirvane_error_free(e); }
};
struct file_close {
    void operator()(mirvane_file* f) const { mirvane_close(f); }
};
struct bytes_free {
    void operator()(mirvane_bytes* b) const { mirvane_bytes_free(b); }
};
struct area_free {
    void operator()(mirvane_area* a) const { mirvane_area_free(a); }
};
using file_ptr = std::unique_ptr<mirvane_file, file_close>;
using area_ptr = std::unique_ptr<mirvane_area, area_free>;

// What a call said: its code and words.
struct said {
    // Codes are kept as plain int, as the C interface returns them, so that they compare directly
    // with the MIRVANE_ constants.
    int code = MIRVANE_OK;
    std::string message, brief;
};

// Takes `error` by reference, so that it is read after the call that
// fills it, whatever order the arguments are evaluated in.
said take(int code, mirvane_error*& error)
{
    // Owns the error from here on, so that it is freed on every way out.
    std::unique_ptr<mirvane_error, error_free> held(error);
    // The caller's variable is cleared for its next call; left set, it would point at an error
    // already freed.
    error = nullptr;
    // An error object comes with a failure and with nothing else: a failure without one, or a
    // success with one, fails the test that made the call.
    EXPECT_EQ(held == nullptr, code == MIRVANE_OK);
    // On success held is null, so the message and brief are asked of a null error too and must
    // still be strings, as std::string cannot be built from a null pointer. Both are copied here,
    // before held frees the error they came from.
    said s{code, mirvane_error_message(held.get()), mirvane_error_brief(held.get())};
    // Holds for success as well: a null error has to answer MIRVANE_OK.
    EXPECT_EQ(mirvane_error_code(held.get()), code);
    return s;
}

// Opening succeeds even for bytes that hold no readable sprite; the refusal comes later, from the
// calls that describe or decode one. Tests pass temporaries here, so the handle must not depend on
// `data` once the call has returned.
file_ptr open_bytes(const bytes& data)
{
    mirvane_file* file = nullptr;
    mirvane_error* error = nullptr;
    const said s = take(mirvane_open_bytes(data.data(), data.size(), &file, &error), error);
    EXPECT_EQ(s.code, MIRVANE_OK) << s.message;
    return file_ptr(file);
}

// Like open_bytes, expects success even of a file whose sprites are refused. A path that cannot be
// opened has to be tested with mirvane_open itself.
file_ptr open_path(const std::string& path)
{
    mirvane_file* file = nullptr;
    mirvane_error* error = nullptr;
    const said s = take(mirvane_open(path.c_str(), &file, &error), error);
    EXPECT_EQ(s.code, MIRVANE_OK) << s.message;
    return file_ptr(file);
}

bytes take_bytes(mirvane_bytes* b)
{
    std::unique_ptr<mirvane_bytes, bytes_free> held(b);
    // The copy is made before held goes out of scope and frees the block, so the caller gets bytes
    // of its own.
    return bytes(mirvane_bytes_data(b), mirvane_bytes_data(b) + mirvane_bytes_size(b));
}

// Sprite `index` as RGBA, or what refused it.
said decode(const mirvane_file* file, uint32_t index, mirvane_sprite* info, bytes* rgba)
{
    mirvane_error* error = nullptr;
    said s = take(mirvane_sprite_info(file, index, info, &error), error);
    // Without a description there is no width or height to size the buffer by, so its refusal is
    // the answer.
    if (s.code != MIRVANE_OK) return s;
    // Four bytes a pixel, rows packed: the stride of 0 passed below stands for width x 4. The 6 x
    // 3 sprite takes 72 bytes.
    rgba->assign(size_t(info->width) * info->height * 4, 0);
    return take(mirvane_decode_rgba(file, index, rgba->data(), 0, rgba->size(), &error), error);
}

// An 8-bit sprite of 6 x 3 pixels, each its own index, in a palette of 256.
sprite_recipe eight_bit()
{
    // A row of two words holds 8 pixels of 8 bits, but last_bit 15 ends it halfway through the
    // second word: 32 + 16 = 48 bits, 6 pixels. The last two bytes of each row are there and must
    // not be shown.
    sprite_recipe s;
    s.mode = 28;
    s.name = "grad";
    s.width_words = 1;
    s.height_lines = 2;
    s.last_bit = 15;
    for (uint32_t i = 0; i < 256; ++i)
        palette_entry(&s.palette, uint8_t(i), uint8_t(255 - i), uint8_t(i * 7));
    // The lowest byte is the leftmost pixel: word 0 holds indices 0 to 3, word 1 holds 4 to 7, and
    // the second row starts at word 2 with 8. A row shows 6 of its 8, so 6 and 7 are skipped.
    for (uint32_t w = 0; w < words_of(s); ++w) s.image.push_back(w * 0x04040404u + 0x03020100u);
    return s;
}

// 32 bits at 90 x 90 dpi with a one-bit mask, 3 x 2 pixels.
sprite_recipe full_colour()
{
    sprite_recipe s;
    s.mode = new_mode(6);
    // The literal is split because a hex escape takes in every hex digit after it, and the c of
    // colour is one.
    s.name = "\xA3"
             "colour";
    // Three words a row, each a whole 32-bit pixel, which gives the width of 3 the mask is built
    // for.
    s.width_words = 2;
    s.height_lines = 1;
    for (uint32_t w = 0; w < words_of(s); ++w) s.image.push_back(0x00102030u * (w + 1));
    s.mask = one_bit_mask(3, 2, {true, false, true, true, true, false});
    return s;
}

// The order is relied on: tests ask for icon as 0, grad as 1 and the pound-sign sprite as 2.
// Together they cover a mask at the image's depth, no mask and a one-bit mask, and pixels both
// square and twice as tall as wide.
bytes three_sprites()
{
    sprite_recipe masked = small_masked_sprite();
    // The recipe's own mode is replaced by mode 12, also 4 bits a pixel but 90 x 45 dpi, so that
    // one sprite of the three has pixels that are not square.
    masked.mode = 12;
    masked.name = "icon";
    return build_sprite_file({masked, eight_bit(), full_colour()});
}

// The texts are compared with the header's constants, so a library and header of different builds
// fail here first.
TEST(CInterface, SaysItsVersionAndCodes)
{
    EXPECT_EQ(mirvane_interface_version(), uint32_t(MIRVANE_INTERFACE_VERSION));
    EXPECT_STREQ(mirvane_version(), MIRVANE_VERSION_TEXT);
    EXPECT_STREQ(mirvane_code_name(MIRVANE_OK), "ok");
    EXPECT_STREQ(mirvane_code_name(MIRVANE_NOT_SPRITE), "not_sprite");
    EXPECT_STREQ(mirvane_code_name(MIRVANE_WRITE_FAILED), "write_failed");
    mirvane_error* error = nullptr;
    EXPECT_EQ(take(mirvane_load(&error), error).code, MIRVANE_OK);
}

// Nothing is decoded here: the values follow from the mode word, the row and bit fields, the mask
// offset and the palette's size.
TEST(CInterface, DescribesEverySpriteFromItsHeader)
{
    const file_ptr file = open_bytes(three_sprites());
    ASSERT_EQ(mirvane_count(file.get()), 3u);
    mirvane_error* error = nullptr;
    EXPECT_EQ(take(mirvane_list_status(file.get(), &error), error).code, MIRVANE_OK);
    struct expected {
        const char* printable;
        const char* file_name;
        uint32_t width, height, depth, mask;
        int32_t screen_mode;
        uint32_t palette_entries, x_factor, y_factor;
        double x_dpi, y_dpi;
    };
    // A sprite whose mode word states a type has no screen mode, shown as -1. The pound sign comes
    // out as UTF-8 in the printable name, and as an underscore in the name meant for files.
    const expected table[] = {
        {"icon", "icon", 8, 2, 4, MIRVANE_MASK_SAME_DEPTH, 12, 0, 1, 2, 90, 45},
        {"grad", "grad", 6, 3, 8, MIRVANE_MASK_NONE, 28, 256, 1, 1, 90, 90},
        {"\u00A3colour", "_colour", 3, 2, 32, MIRVANE_MASK_ONE_BIT, -1, 0, 1, 1, 90, 90},
    };
    for (uint32_t i = 0; i < 3; ++i) {
        const expected& e = table[i];
        mirvane_sprite s;
        ASSERT_EQ(take(mirvane_sprite_info(file.get(), i, &s, &error), error).code, MIRVANE_OK);
        EXPECT_EQ(s.index, i);
        EXPECT_STREQ(s.printable, e.printable);
        EXPECT_STREQ(s.file_name, e.file_name);
        EXPECT_EQ(s.width, e.width);
        EXPECT_EQ(s.height, e.height);
        EXPECT_EQ(s.depth, e.depth);
        EXPECT_EQ(s.mask, e.mask);
        EXPECT_EQ(s.screen_mode, e.screen_mode);
        // 2 to the depth up to 8 bits, whatever palette the sprite has: 16 for icon, which has
        // none, 256 for grad. Deeper pixels carry colours of their own, so the count is 0.
        EXPECT_EQ(s.colours, e.depth <= 8 ? 1u << e.depth : 0u);
        EXPECT_EQ(s.palette_entries, e.palette_entries);
        EXPECT_EQ(s.x_factor, e.x_factor);
        EXPECT_EQ(s.y_factor, e.y_factor);
        EXPECT_DOUBLE_EQ(s.x_dpi, e.x_dpi);
        EXPECT_DOUBLE_EQ(s.y_dpi, e.y_dpi);
        // A density per metre is given just where the two factors differ, so of the three only
        // icon, with factors 1 and 2, has one.
        EXPECT_EQ(s.x_per_metre == 0, e.x_factor == e.y_factor) << i;
    }
    mirvane_sprite first;
    ASSERT_EQ(take(mirvane_sprite_info(file.get(), 0, &first, &error), error).code, MIRVANE_OK);
    // The header gives the first sprite at 16, counted from the start of a sprite area; a file
    // leaves out the area's first word, so the sprite stands 4 bytes earlier.
    EXPECT_EQ(first.offset, 12u);
    EXPECT_EQ(std::string(first.name), "icon");
}

// Every sprite of a file, through every way of decoding it, gives what
// `riscos-sprite convert --space rgba32` gives of it alone.
TEST(CInterface, DecodesAsTheCommandLine)
{
    TempDir dir;
    const bytes data = three_sprites();
    write_file(dir / "three,ff9", data);
    const file_ptr from_bytes = open_bytes(data);
    const file_ptr from_path = open_path(dir / "three,ff9");
    sprite_recipe masked = small_masked_sprite();
    masked.mode = 12;
    masked.name = "icon";
    // Has to match three_sprites() sprite for sprite, since i picks both the sprite of the large
    // file and the one written alone.
    const sprite_recipe alone[] = {masked, eight_bit(), full_colour()};
    for (uint32_t i = 0; i < 3; ++i) {
        write_file(dir / "one,ff9", build_sprite(alone[i]));
        const rgba_image reference = rgba32_reference(dir / "one,ff9", dir);
        // Both handles must give the same pixels: the one that was handed the bytes and the one
        // that was given a path.
        for (const mirvane_file* file : {from_bytes.get(), from_path.get()}) {
            mirvane_sprite info;
            bytes rgba;
            const said s = decode(file, i, &info, &rgba);
            ASSERT_EQ(s.code, MIRVANE_OK) << s.message;
            EXPECT_EQ(info.width, reference.width);
            EXPECT_EQ(info.height, reference.height);
            EXPECT_EQ(rgba, reference.pixels) << "sprite " << i;
        }
        // Rows a stride apart, the gaps left as they were; and rows handed on.
        mirvane_sprite info;
        bytes rgba;
        ASSERT_EQ(decode(from_bytes.get(), i, &info, &rgba).code, MIRVANE_OK);
        // Three bytes of gap make a stride that is not a multiple of 4, so a decoder that rounds
        // it or steps in whole pixels goes wrong. For grad the row is 24 bytes and the stride 27.
        const size_t row = size_t(info.width) * 4, stride = row + 3;
        // The filler shows afterwards whether a row ran over into its gap.
        bytes spaced(stride * info.height, 0xEE);
        mirvane_error* error = nullptr;
        ASSERT_EQ(take(mirvane_decode_rgba(from_bytes.get(), i, spaced.data(), stride, spaced.size(), &error),
                       error)
                      .code,
                  MIRVANE_OK);
        // The callbacks are lambdas without captures, as only those convert to C function
        // pointers; what they gather therefore travels through the context pointer.
        struct handed_rows {
            uint32_t width = 0;
            bytes rgba;
        } handed;
        mirvane_rows rows = {};
        rows.context = &handed;
        // Start keeps the width because the row callback is given a pointer without a length and
        // needs it to know how many bytes to take.
        rows.start = [](void* context, uint32_t width, uint32_t) {
            static_cast<handed_rows*>(context)->width = width;
            return 1;
        };
        rows.row = [](void* context, uint32_t, const uint8_t* rgba_row) {
            auto* into = static_cast<handed_rows*>(context);
            // Rows are appended as they come and the row number is ignored, so the comparison with
            // rgba below also requires them to come once each, from the top down.
            into->rgba.insert(into->rgba.end(), rgba_row, rgba_row + size_t(into->width) * 4);
            return 1;
        };
        ASSERT_EQ(take(mirvane_decode_rows(from_bytes.get(), i, &rows, &error), error).code, MIRVANE_OK);
        for (uint32_t y = 0; y < info.height; ++y) {
            // Row y starts at y x row in the packed copy and at y x stride in the spaced one: for
            // grad, row 2 is at 48 and at 54.
            EXPECT_TRUE(std::equal(rgba.begin() + long(y * row), rgba.begin() + long((y + 1) * row),
                                   spaced.begin() + long(y * stride)));
            // Looks at the first byte after the row, the one an overrun would reach first.
            EXPECT_EQ(spaced[y * stride + row], 0xEE);
        }
        EXPECT_EQ(handed.rgba, rgba);
    }
}

// The PNG made in memory and the one written to a path must be the same bytes;
// PngFilesAreWhatConvertWrites then ties the written one to the command line.
TEST(CInterface, PngIsTheCommandLinesPng)
{
    TempDir dir;
    const bytes data = three_sprites();
    write_file(dir / "three,ff9", data);
    const file_ptr file = open_path(dir / "three,ff9");
    mirvane_error* error = nullptr;
    for (uint32_t i = 0; i < 3; ++i) {
        mirvane_bytes* png = nullptr;
        ASSERT_EQ(take(mirvane_png_bytes(file.get(), i, &png, &error), error).code, MIRVANE_OK);
        const bytes made = take_bytes(png);
        char name[64];
        // A return of 0 would mean that no name was made. The 1 before the buffer asks for a name
        // with the sprite's index and own name in it, without which three sprites would share one
        // file.
        ASSERT_GT(mirvane_png_name(file.get(), i, (dir / "three,ff9").c_str(), 1, name, sizeof name), 0u);
        ASSERT_EQ(take(mirvane_write_png(file.get(), i, (dir / name).c_str(), &error), error).code,
                  MIRVANE_OK);
        EXPECT_EQ(read_file(dir / name), made) << name;
    }
    char name[64];
    // The folder and the ,ff9 ending are dropped and the index and sprite name added:
    // three-1-grad.png has 16 characters, the closing zero not counted.
    EXPECT_EQ(mirvane_png_name(file.get(), 1, "/a/b/three,ff9", 1, name, sizeof name), 16u);
    EXPECT_STREQ(name, "three-1-grad.png");
    EXPECT_EQ(mirvane_png_name(file.get(), 0, "/a/b/three,ff9", 0, name, sizeof name), 9u);
    EXPECT_STREQ(name, "three.png");
    // A buffer too small does not change the return, so a caller sees that the name was cut when
    // the return is not below the buffer's size: here 9 against 4.
    EXPECT_EQ(mirvane_png_name(file.get(), 0, "three,ff9", 0, name, 4), 9u) << "the length wanted";
}

TEST(CInterface, PngFilesAreWhatConvertWrites)
{
    TempDir dir;
    write_file(dir / "three,ff9", three_sprites());
    // Kept apart from the interface's own output, which goes to dir under the same names; in one
    // folder a file could be compared with itself.
    ASSERT_EQ(::mkdir((dir / "cli").c_str(), 0700), 0);
    ASSERT_EQ(run({MIRVANE_TRANSLATE_PATH, "convert", "--all", "--space", "rgba32", "-d", dir / "cli",
                   dir / "three,ff9"})
                  .exit_code,
              0);
    const file_ptr file = open_path(dir / "three,ff9");
    mirvane_error* error = nullptr;
    for (uint32_t i = 0; i < 3; ++i) {
        char name[64];
        ASSERT_GT(mirvane_png_name(file.get(), i, (dir / "three,ff9").c_str(), 1, name, sizeof name), 0u);
        ASSERT_EQ(take(mirvane_write_png(file.get(), i, (dir / name).c_str(), &error), error).code,
                  MIRVANE_OK);
        // The name comes from mirvane_png_name and is looked up in the command line's folder, so
        // this also fails if the two name a sprite differently.
        EXPECT_EQ(read_file(dir / name), read_file(dir / "cli" / name)) << name;
    }
}

// The palette and indices of every indexed sprite give its RGBA where it
// shows; its indices are there under the mask too.
TEST(CInterface, IndicesInThePaletteAreTheColours)
{
    // Index 16, first in the third row, needs the widening. By expand_16_to_256 it takes entry 0,
    // here {0, 0, 255}, clears the top bit of blue and sets that of red: {128, 0, 127}.
    sprite_recipe sixteen = eight_bit(); // 16 entries, widened to 256
    sixteen.palette.clear();
    for (uint8_t i = 0; i < 16; ++i) palette_entry(&sixteen.palette, uint8_t(i * 16), 0, uint8_t(255 - i));
    sprite_recipe plain = eight_bit(); // none: the mode's own colours
    plain.palette.clear();
    sprite_recipe two = small_masked_sprite(); // mode 27: 4 bits, default palette
    // One word of 32 pixels with a mask that hides none, so every pixel of this sprite is
    // compared.
    sprite_recipe one_bit;
    one_bit.mode = new_mode(1);
    one_bit.image = {0xA5A5F00Fu};
    one_bit.mask = one_bit_mask(32, 1, std::vector<bool>(32, true));
    const bytes data = build_sprite_file({eight_bit(), sixteen, plain, two, one_bit});
    const file_ptr file = open_bytes(data);
    ASSERT_EQ(mirvane_count(file.get()), 5u);
    mirvane_error* error = nullptr;
    for (uint32_t i = 0; i < 5; ++i) {
        mirvane_sprite info;
        bytes rgba;
        ASSERT_EQ(decode(file.get(), i, &info, &rgba).code, MIRVANE_OK) << i;
        // Room for the 256 colours of 8 bits, the most an indexed sprite has.
        uint8_t palette[256 * 3];
        uint32_t colours = 0;
        ASSERT_EQ(take(mirvane_palette(file.get(), i, palette, &colours, &error), error).code, MIRVANE_OK);
        // The count goes by depth and not by stored entries: the sprite with 16 entries gives 256,
        // the one-bit sprite without any gives 2.
        EXPECT_EQ(colours, info.colours);
        bytes indices(size_t(info.width) * info.height);
        ASSERT_EQ(
            take(mirvane_decode_indices(file.get(), i, indices.data(), 0, indices.size(), &error), error)
                .code,
            MIRVANE_OK);
        for (size_t p = 0; p < indices.size(); ++p) {
            // An assertion rather than an expectation, because the index is used to read the
            // palette just below.
            ASSERT_LT(indices[p], colours);
            // A hidden pixel need not carry its palette colour in the RGBA, so only those with
            // some alpha are compared.
            if (rgba[p * 4 + 3] == 0) continue;
            EXPECT_EQ(0, std::memcmp(&rgba[p * 4], &palette[indices[p] * 3], 3))
                << "sprite " << i << " pixel " << p;
        }
        if (i == 0) {
            // Steps from 5 to 8 and from 13 to 16 where each row's two unused bytes are left out.
            EXPECT_EQ(indices, bytes({0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21}));
        }
        if (i == 3) {
            EXPECT_EQ(indices[0], 0) << "masked out, its index still there";
            EXPECT_EQ(indices[15], 15);
        }
    }
    // Full colour has no indices.
    const file_ptr full = open_bytes(build_sprite(full_colour()));
    // Six bytes are right for 3 x 2 pixels, so that the refusal is for the depth and not for the
    // buffer.
    bytes indices(6);
    const said s =
        take(mirvane_decode_indices(full.get(), 0, indices.data(), 0, indices.size(), &error), error);
    EXPECT_EQ(s.code, MIRVANE_UNSUPPORTED);
    EXPECT_EQ(s.message, "sprite 0 \u00A3colour: 32 bits a pixel carry their colours, not palette indices");
}

// What the command line says of a refused file, word for word: of a
// sprite the file lists, or of another image format, as `convert --all`
// says it; of a first sprite the file does not list as `convert IN OUT`
// does; the same code whether it was opened by path or from bytes.
TEST(CInterface, RefusalsInTheCommandLinesWords)
{
    TempDir dir;
    sprite_recipe text;
    // Mode 3 is a numbered mode without pixels, so it gives no depth to decode by.
    text.mode = 3;
    sprite_recipe palette = eight_bit();
    // An entry is two words, 8 bytes. Twenty of them break the rule that an 8-bit palette has 16,
    // 64 or 256 entries.
    palette.palette.resize(20 * 8);
    bytes cut = build_sprite(eight_bit());
    // The header is left as it was and still states the full size, so the data ends before the
    // sprite does.
    cut.resize(cut.size() - 10);
    const bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    struct refusal {
        const char* what;
        bytes data;
        int code;
        // Chooses the form of the command whose words are compared: --all for a listed sprite,
        // otherwise a single input and output.
        bool listed;
    };
    const refusal table[] = {
        {"a text mode", build_sprite(text), MIRVANE_NOT_SPRITE, true},
        {"a palette of 20", build_sprite(palette), MIRVANE_NOT_SPRITE, true},
        {"cut short", cut, MIRVANE_TRUNCATED, false},
        {"a PNG image", png, MIRVANE_NOT_SPRITE, true},
        {"no header", bytes(20, 0), MIRVANE_NOT_SPRITE, false},
    };
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0700), 0);
    for (const refusal& r : table) {
        write_file(dir / "bad,ff9", r.data);
        const run_result cli =
            r.listed ? run({MIRVANE_TRANSLATE_PATH, "convert", "--all", "-d", dir / "out", dir / "bad,ff9"})
                     : run({MIRVANE_TRANSLATE_PATH, "convert", dir / "bad,ff9", dir / "bad.png"});
        EXPECT_EQ(cli.exit_code, 1) << r.what;
        // open_path expects success, so each of these files opens and is refused only when its
        // sprite is asked for.
        const file_ptr file = open_path(dir / "bad,ff9");
        mirvane_sprite info;
        bytes rgba;
        const said by_path = decode(file.get(), 0, &info, &rgba);
        EXPECT_EQ(by_path.code, r.code) << r.what;
        // The command line ends its message with a newline and writes nothing else to its error
        // output.
        EXPECT_EQ(by_path.message + "\n", cli.err) << r.what;
        EXPECT_FALSE(by_path.brief.empty()) << r.what;
        // The temporary handle lives to the end of the full expression, long enough for decode.
        // Only the code is compared, as a file opened from bytes has no path to put in its
        // message.
        const said by_bytes = decode(open_bytes(r.data).get(), 0, &info, &rgba);
        EXPECT_EQ(by_bytes.code, r.code) << r.what;
    }
}

// Bad arguments, missing sprites and paths that are no ordinary file must each end in an error
// with its own code, and null handles must not crash.
TEST(CInterface, RefusesWhatItCannotUse)
{
    const file_ptr file = open_bytes(three_sprites());
    mirvane_error* error = nullptr;
    mirvane_sprite info;
    bytes small(10);
    said s = take(mirvane_decode_rgba(file.get(), 0, small.data(), 0, small.size(), &error), error);
    EXPECT_EQ(s.code, MIRVANE_UNSUPPORTED);
    // Icon is 8 pixels wide, so a packed row is 32 bytes and its 2 rows need 64. The stride given
    // as 0 is reported as the 32 it stands for.
    EXPECT_EQ(s.message, "sprite 0 icon: the buffer holds 10 bytes in rows 32 apart, not 2 rows of 32");
    s = take(mirvane_sprite_info(file.get(), 7, &info, &error), error);
    EXPECT_EQ(s.code, MIRVANE_NOT_SPRITE);
    EXPECT_EQ(s.message, "sprite 7: not a sprite this translator accepts (the file has no such sprite)");
    s = take(mirvane_decode_rgba(nullptr, 0, small.data(), 0, small.size(), &error), error);
    EXPECT_EQ(s.code, MIRVANE_UNSUPPORTED);
    // With nowhere to put the handle the call still has to report, so the error is the one pointer
    // given.
    EXPECT_EQ(take(mirvane_open(nullptr, nullptr, &error), error).code, MIRVANE_UNSUPPORTED);
    EXPECT_EQ(mirvane_count(nullptr), 0u);
    mirvane_close(nullptr);

    mirvane_file* none = nullptr;
    s = take(mirvane_open("/no/such/file,ff9", &none, &error), error);
    EXPECT_EQ(s.code, MIRVANE_UNREADABLE);
    EXPECT_EQ(s.message, "/no/such/file,ff9: No such file or directory");
    // A failed open leaves the handle null, so none can be used again for the next call.
    EXPECT_EQ(none, nullptr);
    TempDir dir;
    // Opening a pipe for reading normally waits for a writer, and none comes here: without a check
    // that does not block, the test would hang instead of failing.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    s = take(mirvane_open((dir / "pipe").c_str(), &none, &error), error);
    EXPECT_EQ(s.code, MIRVANE_UNREADABLE);
    EXPECT_NE(s.message.find("not a regular file"), std::string::npos) << s.message;
    mirvane_area* area = nullptr;
    s = take(mirvane_area_read_file((dir / "pipe").c_str(), &area, &error), error);
    EXPECT_EQ(s.code, MIRVANE_UNREADABLE);
    EXPECT_EQ(s.message, dir / "pipe" + ": not a regular file");
    EXPECT_EQ(area, nullptr);
    write_file(dir / "huge,ff9", bytes{});
    // 40 x 2^30 bytes, the 40960 MiB of the message. Growing an empty file this way writes no
    // data, so the refusal has to come from the stated size before any read.
    std::filesystem::resize_file(std::filesystem::path(dir / "huge,ff9"), uintmax_t(40) << 30);
    s = take(mirvane_area_read_file((dir / "huge,ff9").c_str(), &area, &error), error);
    EXPECT_EQ(s.code, MIRVANE_TOO_LARGE);
    EXPECT_EQ(s.message,
              dir / "huge,ff9" + ": too large: the file takes 40960 MiB, more than the 4095 MiB allowed");
    EXPECT_EQ(area, nullptr);
}

// A header claiming 8 GiB is refused from the header within the budget,
// before anything is allocated; with no budget it is the file's end that
// refuses it.
TEST(CInterface, HostileSizesAreJudgedFromTheHeader)
{
    const file_ptr file = open_bytes(build_sprite(huge_claim()));
    mirvane_error* error = nullptr;
    // Far too small for any picture of the size claimed, so the first refusal is about the
    // caller's buffer.
    bytes buffer(16);
    said s = take(mirvane_decode_rgba(file.get(), 0, buffer.data(), 0, buffer.size(), &error), error);
    EXPECT_EQ(s.code, MIRVANE_UNSUPPORTED) << "the buffer is judged first: " << s.message;
    // Decoding by rows takes no buffer from the caller, so the next limit to be met is the memory
    // budget.
    mirvane_rows rows = {};
    rows.start = [](void*, uint32_t, uint32_t) { return 1; };
    rows.row = [](void*, uint32_t, const uint8_t*) { return 1; };
    s = take(mirvane_decode_rows(file.get(), 0, &rows, &error), error);
    EXPECT_EQ(s.code, MIRVANE_TOO_LARGE) << s.message;
    EXPECT_NE(s.message.find("would need"), std::string::npos) << s.message;
    // 0 lifts the limit instead of allowing nothing: the same call now gets as far as the file's
    // data and finds it too short.
    mirvane_set_memory_budget(file.get(), 0);
    s = take(mirvane_decode_rows(file.get(), 0, &rows, &error), error);
    EXPECT_EQ(s.code, MIRVANE_TRUNCATED) << s.message;
}

TEST(CInterface, LabelsNameTheFile)
{
    const file_ptr file = open_bytes(three_sprites());
    mirvane_set_label(file.get(), "Icons,ff9");
    mirvane_error* error = nullptr;
    mirvane_sprite info;
    // Sprite 9 does not exist, which is an easy way to a message. The label and the index in
    // brackets stand where an unlabelled file has "sprite 9".
    const said s = take(mirvane_sprite_info(file.get(), 9, &info, &error), error);
    EXPECT_EQ(s.message, "Icons,ff9[9]: not a sprite this translator accepts (the file has no such sprite)");
}

// One handle is shared by all the threads without a lock, so decoding must not keep working state
// in it that another call could overwrite.
TEST(CInterface, DecodesFromSeveralThreadsAtOnce)
{
    const file_ptr file = open_bytes(three_sprites());
    // Decoded one after another before a thread starts, as the reference for each.
    std::vector<bytes> first(3);
    for (uint32_t i = 0; i < 3; ++i) {
        mirvane_sprite info;
        ASSERT_EQ(decode(file.get(), i, &info, &first[i]).code, MIRVANE_OK);
    }
    std::vector<std::thread> threads;
    // Elements of int and not bool: std::vector<bool> packs its elements into shared words, so
    // threads that set neighbouring ones would race. Twelve threads over three sprites put four on
    // each.
    std::vector<int> same(12, 0);
    for (size_t t = 0; t < same.size(); ++t)
        threads.emplace_back([&, t] {
            mirvane_sprite info;
            bytes rgba;
            const uint32_t i = uint32_t(t % 3);
            // Each thread writes its own element only, t being captured by value; by reference it
            // would change as the loop goes on.
            same[t] = decode(file.get(), i, &info, &rgba).code == MIRVANE_OK && rgba == first[i];
        });
    // The results may be read only after every thread has been joined.
    for (auto& t : threads) t.join();
    EXPECT_EQ(same, std::vector<int>(same.size(), 1));
}

// A picture as a PNG the interface makes of a sprite, for the command line
// to make sprites of.
struct picture_case {
    bytes rgba;
    uint32_t width, height;
};

// Gives one picture in two forms: RGBA for the C interface and a PNG at `png_path` for the command
// line. Both come from the same sprite, so a difference in the files made later comes from the
// encoding.
picture_case picture_of(const bytes& sprite_file, const std::string& png_path)
{
    const file_ptr file = open_bytes(sprite_file);
    mirvane_sprite info;
    picture_case p;
    EXPECT_EQ(decode(file.get(), 0, &info, &p.rgba).code, MIRVANE_OK);
    p.width = info.width;
    p.height = info.height;
    mirvane_error* error = nullptr;
    mirvane_bytes* png = nullptr;
    EXPECT_EQ(take(mirvane_png_bytes(file.get(), 0, &png, &error), error).code, MIRVANE_OK);
    write_file(png_path, take_bytes(png));
    return p;
}

// Pictures made in every form the command line offers give its bytes.
TEST(CInterface, EncodesAsCreateDoes)
{
    TempDir dir;
    // 32 colours in 8 x 4, a pixel not shown; and one of 3 colours.
    sprite_recipe many;
    many.mode = new_mode(6);
    many.width_words = 7;
    many.height_lines = 3;
    // Multiples 0 to 31 of one value are 32 different colours, and the greatest, 31 x 0x070B0D,
    // stays below 2^24, so the top byte remains 0.
    for (uint32_t w = 0; w < 32; ++w) many.image.push_back(w * 0x00070B0Du);
    std::vector<bool> shown(32, true);
    // One hidden pixel is enough to make the encoder write a mask.
    shown[5] = false;
    many.mask = one_bit_mask(8, 4, shown);
    const picture_case pic = picture_of(build_sprite(many), dir / "tile.png");
    sprite_recipe few = eight_bit();
    // From the lowest byte up the word holds indices 1, 2, 0, 1, so the picture uses three
    // colours.
    few.image.assign(words_of(few), 0x01000201u);
    const picture_case small = picture_of(build_sprite(few), dir / "small.png");

    struct form_case {
        std::vector<std::string> options;
        mirvane_form form;
    };
    std::vector<form_case> table;
    mirvane_form f;
    // Done again before each case, so that no setting of the case before is carried over; the
    // table keeps a copy of f.
    mirvane_form_init(&f);
    table.push_back({{}, f});
    mirvane_form_init(&f);
    f.depth = 8;
    f.palette = MIRVANE_PALETTE_DEFAULT;
    f.dither = 1;
    table.push_back({{"--depth", "8", "--palette", "default", "--dither"}, f});
    mirvane_form_init(&f);
    f.mode = 12;
    f.palette = MIRVANE_PALETTE_DEFAULT;
    table.push_back({{"--mode", "12", "--palette", "default"}, f});
    mirvane_form_init(&f);
    f.alpha = 1;
    f.x_dpi = 180;
    f.y_dpi = 90;
    table.push_back({{"--alpha-mask", "--dpi", "180x90"}, f});
    mirvane_form_init(&f);
    f.depth = 16;
    table.push_back({{"--depth", "16"}, f});
    mirvane_form_init(&f);
    f.mode = 12;
    f.palette = MIRVANE_PALETTE_DEFAULT;
    f.pixels = MIRVANE_PIXELS_AS_IS;
    table.push_back({{"--pixels", "as-is", "--mode", "12", "--palette", "default"}, f});

    for (const form_case& c : table) {
        // The C interface keeps a picture's shape and its alpha in a mask,
        // as the command line does when told so.
        std::vector<std::string> argv = {MIRVANE_TRANSLATE_PATH, "create", "--force", "--pixels",
                                         "keep-shape"};
        // The case's options follow the fixed ones, so the last case gives --pixels twice and
        // counts on the later one. --force is needed because every case writes the same out,ff9.
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.insert(argv.end(), {dir / "out,ff9", dir / "tile.png", dir / "small.png"});
        const run_result cli = run(argv);
        ASSERT_EQ(cli.exit_code, 0) << cli.err;
        // The command line names its sprites after the PNG files, so these names and their order
        // have to match tile.png and small.png.
        const mirvane_picture pictures[] = {
            {"tile", pic.width, pic.height, pic.rgba.data(), 0, 0, 0, 0, 0, nullptr},
            {"small", small.width, small.height, small.rgba.data(), 0, 0, 0, 0, 0, nullptr},
        };
        mirvane_bytes* made = nullptr;
        mirvane_error* error = nullptr;
        const said s = take(mirvane_encode(pictures, 2, &c.form, &made, &error), error);
        ASSERT_EQ(s.code, MIRVANE_OK) << s.message;
        EXPECT_EQ(take_bytes(made), read_file(dir / "out,ff9")) << ::testing::PrintToString(c.options);
    }
}

TEST(CInterface, EncodingRefusesWhatTheFormatCannotHold)
{
    bytes rgba(4 * 4, 0xFF);
    // Only the red of each pixel changes, to 0, 60, 120 and 180; the other bytes stay 255. That
    // makes four opaque colours, two more than a depth of 1 can hold.
    for (size_t i = 0; i < 4; ++i) rgba[i * 4] = uint8_t(i * 60);
    const mirvane_picture four = {"four", 2, 2, rgba.data(), 0, 0, 0, 0, 0, nullptr};
    struct refusal {
        const char* what;
        mirvane_form form;
        mirvane_picture picture;
        const char* message;
    };
    std::vector<refusal> table;
    mirvane_form f;
    mirvane_form_init(&f);
    f.depth = 3;
    // A wrong form is reported under "options", not under the picture's name as in the cases
    // below.
    table.push_back({"depth 3", f, four, "options: a depth is 1, 2, 4, 8, 16 or 32 bits"});
    mirvane_form_init(&f);
    f.depth = 1;
    table.push_back({"too many colours", f, four,
                     "four: 4 colours, more than the 2 that 1 bit a pixel holds; give a greater --depth, or "
                     "--palette default for the nearest colours"});
    mirvane_form_init(&f);
    mirvane_picture spaced = four;
    spaced.name = "two words";
    table.push_back({"a space in the name", f, spaced,
                     "two words: a sprite name holds only printable ASCII characters other than space"});
    mirvane_picture empty = four;
    // The pixel pointer is still good, so it is the width of 0 that is refused.
    empty.width = 0;
    table.push_back({"no pixels", f, empty, "four: the picture is empty"});
    for (const refusal& r : table) {
        mirvane_bytes* made = nullptr;
        mirvane_error* error = nullptr;
        const said s = take(mirvane_encode(&r.picture, 1, &r.form, &made, &error), error);
        EXPECT_EQ(s.code, MIRVANE_UNSUPPORTED) << r.what;
        EXPECT_EQ(s.message, r.message) << r.what;
        EXPECT_EQ(made, nullptr);
    }
    const mirvane_picture twice[] = {four, four};
    mirvane_bytes* made = nullptr;
    mirvane_error* error = nullptr;
    // A null form is accepted and the call goes on to the pictures, where the second of one name
    // is refused.
    const said s = take(mirvane_encode(twice, 2, nullptr, &made, &error), error);
    EXPECT_EQ(s.message, "four: two sprites of one name");
}

TEST(CInterface, PixelsKeepTheirShapeUnlessTakenAsTheyAre)
{
    // A mode 12 picture of square pixels keeps its shape in half its rows,
    // unless its pixels are said to be the mode's already: by the form, or
    // by its own density (as GIMP gives an image's resolution).
    const bytes rgba(34 * 17 * 4, 0xFF);
    struct fit_case {
        int32_t pixels;
        double x_density, y_density;
        uint32_t height;
    };
    // Mode 12 pixels are twice as tall as wide, so 17 square rows become 8.5, which is rounded up
    // to 9. A picture that states 90 x 45 has that shape already and keeps its 17 rows, and as-is
    // keeps them even when the density says square.
    for (const fit_case& c :
         {fit_case{MIRVANE_PIXELS_KEEP_SHAPE, 0, 0, 9}, fit_case{MIRVANE_PIXELS_AS_IS, 0, 0, 17},
          fit_case{MIRVANE_PIXELS_KEEP_SHAPE, 90, 45, 17}, fit_case{MIRVANE_PIXELS_AS_IS, 90, 90, 17}}) {
        const mirvane_picture icon = {"icon",      34,          17, rgba.data(), 0,
                                      c.x_density, c.y_density, 1,  0,           nullptr};
        mirvane_form form;
        mirvane_form_init(&form);
        form.mode = 12;
        form.pixels = c.pixels;
        mirvane_bytes* made = nullptr;
        mirvane_error* error = nullptr;
        ASSERT_EQ(take(mirvane_encode(&icon, 1, &form, &made, &error), error).code, MIRVANE_OK);
        const file_ptr file = open_bytes(take_bytes(made));
        mirvane_sprite info;
        ASSERT_EQ(take(mirvane_sprite_info(file.get(), 0, &info, &error), error).code, MIRVANE_OK);
        // The width is not a whole number of words: 34 pixels of 4 bits are 136 bits, four words
        // and 8 bits, so the row's last bit has to be written correctly too.
        EXPECT_EQ(info.width, 34u) << c.pixels << " " << c.x_density;
        EXPECT_EQ(info.height, c.height) << c.pixels << " " << c.x_density;
    }
    // The values just outside the two allowed ones, on either side.
    for (const int32_t bad : {2, -1}) {
        mirvane_form form;
        mirvane_form_init(&form);
        form.pixels = bad;
        mirvane_error* error = nullptr;
        const said s = take(mirvane_form_check(&form, &error), error);
        EXPECT_EQ(s.code, MIRVANE_UNSUPPORTED) << bad;
        EXPECT_EQ(s.message, "options: pixels is keep-shape (0) or as-is (1)") << bad;
    }
}

TEST(CInterface, PaletteFilesGiveTheirColours)
{
    // VDU 19 sequences for colours 0 and 2, and the border, which is skipped.
    const bytes vdu = {19, 0, 16, 10, 20, 30, 19, 2, 16, 40, 50, 60, 19, 0, 24, 1, 1, 1};
    mirvane_form form;
    mirvane_form_init(&form);
    mirvane_error* error = nullptr;
    ASSERT_EQ(take(mirvane_form_palette_from(&form, vdu.data(), vdu.size(), &error), error).code, MIRVANE_OK);
    EXPECT_EQ(form.palette, MIRVANE_PALETTE_GIVEN);
    // The count is one more than the highest colour set, 2. Colour 1 is in no sequence and is
    // filled in as black.
    ASSERT_EQ(form.palette_entries, 3u);
    EXPECT_EQ(bytes(form.palette_rgb, form.palette_rgb + 9), bytes({10, 20, 30, 0, 0, 0, 40, 50, 60}));
    const bytes sprite_file = build_sprite(eight_bit());
    // The same form is filled again, from a sprite's own palette this time, and the 3 entries must
    // give way to 256.
    ASSERT_EQ(
        take(mirvane_form_palette_from(&form, sprite_file.data(), sprite_file.size(), &error), error).code,
        MIRVANE_OK);
    EXPECT_EQ(form.palette_entries, 256u);
    // The green of entry 3, three bytes an entry: 255 - 3, as eight_bit() sets it.
    EXPECT_EQ(form.palette_rgb[3 * 3 + 1], 252);
    // 30 bytes are five groups of 6, a length a palette file could have, so it is the contents
    // that must be refused.
    const bytes junk(30, 7);
    const said s = take(mirvane_form_palette_from(&form, junk.data(), junk.size(), &error), error);
    EXPECT_EQ(s.code, MIRVANE_UNSUPPORTED);
    EXPECT_EQ(s.message, "the palette: neither a RISC OS palette file nor a sprite file");
}

// The same add, rename and remove are done by the program on a file and by the interface on an
// area in memory. The order must be the same on both sides, as the resulting files are compared
// byte for byte.
TEST(CInterface, ChangesFilesAsTheCommandLineDoes)
{
    TempDir dir;
    const bytes original = three_sprites();
    write_file(dir / "cli,ff9", original);
    const picture_case pic = picture_of(build_sprite(eight_bit()), dir / "grad.png");
    ASSERT_EQ(run({MIRVANE_TRANSLATE_PATH, "add", dir / "cli,ff9", dir / "grad.png"}).exit_code, 0);
    // Names are looked up without regard to case: ICON finds icon.
    ASSERT_EQ(run({MIRVANE_TRANSLATE_PATH, "rename", dir / "cli,ff9", "ICON", "button"}).exit_code, 0);
    // The program is given the name with the pound sign as the sprite file's own single byte,
    // while mirvane_area_remove below takes it as UTF-8; both must find the sprite.
    ASSERT_EQ(run({MIRVANE_TRANSLATE_PATH, "remove", dir / "cli,ff9",
                   "\xA3"
                   "Colour"})
                  .exit_code,
              0);

    mirvane_area* raw = nullptr;
    mirvane_error* error = nullptr;
    ASSERT_EQ(take(mirvane_area_read(original.data(), original.size(), &raw, &error), error).code,
              MIRVANE_OK);
    const area_ptr area(raw);
    EXPECT_EQ(mirvane_area_count(area.get()), 3u);
    const mirvane_picture grad = {"grad", pic.width, pic.height, pic.rgba.data(), 0, 0, 0, 0, 0, nullptr};
    // Starts at a value that is neither answer, so that a call that leaves it alone is noticed.
    int replaced = -1;
    ASSERT_EQ(take(mirvane_area_add(area.get(), &grad, nullptr, &replaced, &error), error).code, MIRVANE_OK);
    EXPECT_EQ(replaced, 1);
    ASSERT_EQ(take(mirvane_area_rename(area.get(), "ICON", "button", &error), error).code, MIRVANE_OK);
    ASSERT_EQ(take(mirvane_area_remove(area.get(), "\u00A3Colour", &error), error).code, MIRVANE_OK);
    mirvane_bytes* made = nullptr;
    ASSERT_EQ(take(mirvane_area_bytes(area.get(), &made, &error), error).code, MIRVANE_OK);
    EXPECT_EQ(take_bytes(made), read_file(dir / "cli,ff9"));
    char name[MIRVANE_PRINTABLE_BYTES];
    ASSERT_TRUE(mirvane_area_name(area.get(), 0, name));
    EXPECT_STREQ(name, "button");
    // Two sprites are left after the removal, so index 2 is just past the end and gives false.
    EXPECT_FALSE(mirvane_area_name(area.get(), 2, name));

    said s = take(mirvane_area_remove(area.get(), "nothing", &error), error);
    EXPECT_EQ(s.message, "the sprite file: holds no sprite named nothing");
    s = take(mirvane_area_rename(area.get(), "button", "GRAD", &error), error);
    // The message spells the name as the file has it, grad, not as the caller gave it.
    EXPECT_EQ(s.message, "the sprite file: already holds a sprite named grad");
    // 18 characters, where a sprite's name field holds 12.
    s = take(mirvane_area_rename(area.get(), "button", "much-too-long-name", &error), error);
    EXPECT_EQ(s.code, MIRVANE_UNSUPPORTED);

    // Sprites of another file copied as they stand, one replacing its namesake.
    uint32_t put = 0;
    ASSERT_EQ(
        take(mirvane_area_add_sprites(area.get(), original.data(), original.size(), &put, &error), error)
            .code,
        MIRVANE_OK);
    // Counts the sprites replaced, not those copied. The area held button and grad; of the three
    // that come, grad replaces its namesake and icon and the pound-sign sprite are new, which
    // makes four.
    EXPECT_EQ(put, 1u);
    EXPECT_EQ(mirvane_area_count(area.get()), 4u);
}

TEST(CInterface, AreasAreWrittenWholeOrNotAtAll)
{
    TempDir dir;
    bytes tail = three_sprites();
    // A single byte after the last sprite belongs to none, and an area written back would not have
    // it; reading therefore refuses it.
    tail.push_back(0);
    mirvane_area* raw = nullptr;
    mirvane_error* error = nullptr;
    said s = take(mirvane_area_read(tail.data(), tail.size(), &raw, &error), error);
    EXPECT_EQ(s.code, MIRVANE_UNREADABLE);
    EXPECT_EQ(s.message, "the sprite file: 1 byte follows its last sprite, which changing it would lose");
    write_file(dir / "in,ff9", three_sprites());
    ASSERT_EQ(take(mirvane_area_read_file((dir / "in,ff9").c_str(), &raw, &error), error).code, MIRVANE_OK);
    const area_ptr area(raw);
    ASSERT_EQ(take(mirvane_area_write(area.get(), (dir / "out,ff9").c_str(), &error), error).code,
              MIRVANE_OK);
    // Reading and writing an area without a change must give back the same bytes.
    EXPECT_EQ(read_file(dir / "out,ff9"), three_sprites());
    // The folder named is not there, so nothing can be created; the message names the folder as
    // well as the file.
    s = take(mirvane_area_write(area.get(), (dir / "no/out,ff9").c_str(), &error), error);
    EXPECT_EQ(s.code, MIRVANE_WRITE_FAILED);
    EXPECT_EQ(s.message, dir / "no/out,ff9" + ": the folder " + dir / "no" +
                             " cannot be written: No such file or directory");
}

// Every sprite of every real file, decoded here as `convert --all` writes
// it, its indices in its palette the same colours.
TEST(CInterface, RealSpritesAsTheCommandLineGivesThem)
{
    // The real files are not needed to build or to run the other tests, so without them this one
    // is skipped and does not fail.
    if (!have_real_sprites()) GTEST_SKIP() << "no shared sprites at " << sprites_dir;
    TempDir dir;
    size_t decoded = 0;
    for (const manifest_row& row : read_manifest()) {
        const std::string path = std::string(sprites_dir) + "/" + row.file;
        const std::string out = dir / row.file;
        // A folder for each input, so that sprites of equal names from different files do not
        // overwrite one another.
        ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
        // The exit code is left unchecked on purpose of the comparison below: a file may hold
        // sprites that are refused, and whether a PNG was written tells which.
        run({MIRVANE_TRANSLATE_PATH, "convert", "--all", "--space", "rgba32", "-d", out, path});
        const file_ptr file = open_path(path);
        for (uint32_t i = 0; i < mirvane_count(file.get()); ++i) {
            mirvane_sprite info;
            bytes rgba;
            const said s = decode(file.get(), i, &info, &rgba);
            char name[256];
            // A return at or above the buffer's size means a name cut short, which would look up
            // the wrong file.
            ASSERT_LT(mirvane_png_name(file.get(), i, path.c_str(), 1, name, sizeof name), sizeof name);
            rgba_image png;
            const bool written =
                std::filesystem::exists(out / name) && decode_png(read_file(out / name), &png);
            // Both ways must agree on which sprites are refused as well as on the pixels of the
            // others.
            EXPECT_EQ(s.code == MIRVANE_OK, written) << path << " " << i << ": " << s.message;
            if (!written || s.code != MIRVANE_OK) continue;
            EXPECT_EQ(rgba, png.pixels) << path << " " << i;
            ++decoded;
            // Pixels deeper than 8 bits have no palette or indices to compare.
            if (info.depth > 8) continue;
            uint8_t palette[256 * 3];
            uint32_t colours = 0;
            bytes indices(size_t(info.width) * info.height);
            mirvane_error* error = nullptr;
            ASSERT_EQ(take(mirvane_palette(file.get(), i, palette, &colours, &error), error).code,
                      MIRVANE_OK);
            ASSERT_EQ(
                take(mirvane_decode_indices(file.get(), i, indices.data(), 0, indices.size(), &error), error)
                    .code,
                MIRVANE_OK);
            for (size_t p = 0; p < indices.size(); ++p) {
                if (rgba[p * 4 + 3] == 0) continue;
                ASSERT_EQ(0, std::memcmp(&rgba[p * 4], &palette[indices[p] * 3], 3)) << path << " " << p;
            }
        }
    }
    // A manifest without rows, or one whose sprites were all refused on both sides, would
    // otherwise pass with nothing compared.
    EXPECT_GT(decoded, 0u);
}

} // namespace
