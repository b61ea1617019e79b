// SPDX-License-Identifier: MIT
// The in-process hosts' one read of a sprite file (the gdk-pixbuf loader
// and the Qt plugin share it): bytes taken in pieces of any size, the
// header judged once for the whole read, the rows those of the add-on's
// translation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <DataIO.h>
#include <GraphicsDefs.h>
#include <TranslatorFormats.h>

#include "addon.h"
#include "decode.h"
#include "device_stream.h"
#include "settings_override.h"
#include "sprite_gathering.h"
#include "test_support.h"

namespace {

// What the add-on was asked during a read.
struct asked {
    int identifies = 0;
    int header_reads = 0; // the add-on's reads at the sprite file's start
};
asked counted;
identify_func real_identify = nullptr;
translate_func real_translate = nullptr;

// The stream the host handed the add-on, counting each read of the file's
// start: each is a parse of its header.
class CountingStream : public BPositionIO {
  public:
    explicit CountingStream(BPositionIO& stream) : fStream(stream) {}
    ssize_t Read(void* buffer, size_t size) override
    {
        if (fStream.Position() == 0) ++counted.header_reads;
        return fStream.Read(buffer, size);
    }
    ssize_t ReadAt(off_t64 position, void* buffer, size_t size) override
    {
        if (position == 0) ++counted.header_reads;
        return fStream.ReadAt(position, buffer, size);
    }
    ssize_t Write(const void*, size_t) override { return B_NOT_SUPPORTED; }
    ssize_t WriteAt(off_t64, const void*, size_t) override { return B_NOT_SUPPORTED; }
    off_t64 Seek(off_t64 position, uint32 mode) override { return fStream.Seek(position, mode); }
    off_t64 Position() const override { return fStream.Position(); }
    status_t GetSize(off_t64* size) const override { return fStream.GetSize(size); }

  private:
    BPositionIO& fStream;
};

status_t counting_identify(BPositionIO* in, const translation_format* format, BMessage* extension,
                           translator_info* info, uint32 out_type)
{
    ++counted.identifies;
    CountingStream stream(*in);
    return real_identify(&stream, format, extension, info, out_type);
}

status_t counting_translate(BPositionIO* in, const translator_info* info, BMessage* extension,
                            uint32 out_type, BPositionIO* out)
{
    CountingStream stream(*in);
    return real_translate(&stream, info, extension, out_type, out);
}

class Gathering : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const int32 space = B_RGBA32;
        ASSERT_EQ(load_addon_in_space(addon_path, &space, &translator).message, "");
        real_identify = translator.identify;
        real_translate = translator.translate;
        translator.identify = counting_identify;
        translator.translate = counting_translate;
    }
    AddOn translator;
};

// An 8 x 2 sprite with an alpha mask, which the host re-lays before the
// add-on sees it: its first pixel half transparent.
sprite_recipe alpha_masked()
{
    sprite_recipe s;
    s.mode = alpha_mode(4);
    s.width_words = 1;
    s.height_lines = 1;
    s.image = {0x03020100, 0x07060504, 0x0B0A0908, 0x0F0E0D0C};
    s.mask = alpha_mask(8, 2, bytes(16, 0xFF));
    reinterpret_cast<unsigned char*>(s.mask.data())[0] = 0x80;
    return s;
}

TEST_F(Gathering, HeaderJudgedOncePerRead)
{
    const struct {
        const char* what;
        sprite_recipe recipe;
        size_t piece; // 0: read where it lies, in a device between other bytes
        uint8_t first_alpha;
    } cases[] = {
        {"a masked sprite at once", small_masked_sprite(), 65536, 0},
        {"a masked sprite 3 bytes at a time", small_masked_sprite(), 3, 0},
        {"an alpha mask, re-laid by the host", alpha_masked(), 7, 0x80},
        {"a masked sprite where it lies", small_masked_sprite(), 0, 0},
        {"an alpha mask where it lies", alpha_masked(), 0, 0x80},
    };
    for (const auto& c : cases) {
        const bytes file = build_sprite(c.recipe);
        counted = {};
        SpriteGathering gathering(translator, no_memory_budget, "in");
        bytes device(40 + file.size() + 100, 0xEE);
        std::copy(file.begin(), file.end(), device.begin() + 40);
        // A device that gives at most 5 bytes a read.
        uint64 read_to = 0;
        const device_reader five_at_a_time = [&](uint64 at, void* into, size_t size) {
            const size_t n = std::min<size_t>({size, 5, at < device.size() ? device.size() - at : 0});
            std::memcpy(into, device.data() + at, n);
            read_to = std::max<uint64>(read_to, at + n);
            return long(n);
        };
        if (c.piece == 0) {
            ASSERT_EQ(gathering.JudgeHead(file.data(), std::min(file.size(), identify_bytes)).what,
                      outcome::ok)
                << c.what;
        }
        for (size_t at = 0; c.piece != 0 && at < file.size(); at += c.piece)
            ASSERT_EQ(gathering.Add(file.data() + at, std::min(c.piece, file.size() - at)).what, outcome::ok)
                << c.what;
        EXPECT_TRUE(gathering.Judged()) << c.what;
        EXPECT_EQ(gathering.Extent().width, 8u) << c.what;
        std::vector<unsigned char> pixels;
        rgba_rows rows;
        rows.start = [&](uint32 width, uint32 height) {
            pixels.resize(size_t(width) * height * 4);
            return true;
        };
        rows.place = [&](uint32 y) { return pixels.data() + size_t(y) * 8 * 4; };
        ASSERT_EQ((c.piece == 0 ? gathering.Translate(rows, five_at_a_time, 40, device.size() - 40)
                                : gathering.Translate(rows))
                      .what,
                  outcome::ok)
            << c.what;
        ASSERT_EQ(pixels.size(), size_t(8 * 2 * 4)) << c.what;
        EXPECT_EQ(pixels[3], c.first_alpha) << c.what;
        EXPECT_EQ(pixels[7], 255) << c.what;
        EXPECT_LE(read_to, 40 + file.size()) << c.what << ": read past the sprite";
        // Once to judge it, once for the add-on's own translation.
        EXPECT_EQ(counted.identifies, 1) << c.what;
        EXPECT_EQ(counted.header_reads, 2) << c.what;
    }
}

// Rows asked for without what identifying said: the header is judged
// there, the budget with it.
TEST_F(Gathering, RowsOfAnUnjudgedStreamAreJudgedFirst)
{
    sprite_recipe large;
    large.mode = 6u << 27;
    large.width_words = 1023;
    large.height_lines = 1023;
    large.image.assign(words_of(large), 0x80402010u);
    const bytes file = build_sprite(large);
    rgba_rows rows;
    uint32 got = 0;
    rows.start = [](uint32, uint32) { return true; };
    rows.row = [&](uint32, const unsigned char*) { return ++got, true; };

    counted = {};
    BMemoryIO refused(file.data(), file.size());
    const result r = translate_rows(translator, refused, "in", uint64(1) << 20, rows);
    EXPECT_EQ(r.what, outcome::too_large);
    EXPECT_EQ(r.message, "in: too large: 1024 x 1024 would need 9 MiB, more than the 1 MiB allowed");
    EXPECT_EQ(got, 0u);

    BMemoryIO allowed(file.data(), file.size());
    ASSERT_EQ(translate_rows(translator, allowed, "in", uint64(9) << 20, rows).what, outcome::ok);
    EXPECT_EQ(got, 1024u);
    EXPECT_EQ(counted.identifies, 2);
}

} // namespace
