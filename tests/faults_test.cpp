// SPDX-License-Identifier: MIT
// Faults from outside: streams that fail or come up short at every point,
// and the memory a translation may take.

#include <gtest/gtest.h>

#include <DataIO.h>
#include <GraphicsDefs.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include "Mirvane.h"
#include "PrefsLoader.h"
#include "test_support.h"

namespace {

const translator_info sprite_info = {SPRITE_FORMAT, 0, B_TRANSLATOR_BITMAP, 0, 0, "", ""};

// The output class treats only error apart; the other two both make it take what still fits. The
// input class tells all three apart: a negative status, a count one less than asked for, and a
// count of 0 as at the end of a stream.
enum class fault { error, short_by_one, nothing };

// Takes `limit` bytes in all, then fails the way it is told.
class FailingOutput : public BMallocIO {
  public:
    FailingOutput(size_t limit, fault how) : fLimit(limit), fHow(how) {}
    ssize_t WriteAt(off_t64 position, const void* buffer, size_t size) override
    {
        // A write that ends exactly at the limit still fits, so a limit equal to the whole
        // output's length lets a translation succeed.
        if (size_t(position) + size <= fLimit) return BMallocIO::WriteAt(position, buffer, size);
        if (fHow == fault::error) return B_IO_ERROR;
        // With a limit of 10, a write of 8 bytes at 6 has room for 4 and returns 4. The comparison
        // comes before the subtraction because both values are unsigned, and a position past the
        // limit would wrap to a huge room.
        const size_t room = fLimit > size_t(position) ? fLimit - size_t(position) : 0;
        return room == 0 ? 0 : BMallocIO::WriteAt(position, buffer, room);
    }

  private:
    size_t fLimit;
    fault fHow;
};

// A sprite in memory whose read number `fail_at` (counting Read and ReadAt
// calls from 0) fails the way it is told.
class FailingInput : public BMemoryIO {
  public:
    FailingInput(const bytes& data, int fail_at, fault how)
        : BMemoryIO(data.data(), data.size()), fFailAt(fail_at), fHow(how)
    {
    }
    ssize_t ReadAt(off_t64 position, void* buffer, size_t size) override
    {
        // The call's own number is compared before it is counted, so just one read fails and those
        // after it succeed again; a failure that went unnoticed would let the translation run on
        // to a result. A fail_at of -1 matches no call and leaves a plain counter.
        if (fCalls++ != fFailAt) return BMemoryIO::ReadAt(position, buffer, size);
        switch (fHow) {
        case fault::error:
            return B_IO_ERROR;
        case fault::nothing:
            return 0;
        case fault::short_by_one:
            // size is unsigned, so taking one from a read of 0 bytes would ask for the largest
            // possible count.
            return size == 0 ? 0 : BMemoryIO::ReadAt(position, buffer, size - 1);
        }
        return B_IO_ERROR;
    }
    int Calls() const { return fCalls; }

  private:
    int fFailAt;
    fault fHow;
    int fCalls = 0;
};

// Width and height are given less one: 3 words by 4 rows, so 12 words each of image and mask, with
// a 16-colour palette. It is small enough to fail at every byte, yet has a palette and a mask to
// read.
sprite_recipe palette_and_mask()
{
    sprite_recipe s;
    s.mode = 27;
    s.width_words = 2;
    s.height_lines = 3;
    for (int i = 0; i < 16; ++i) palette_entry(&s.palette, uint8_t(i * 16), 0, 0);
    for (uint32_t i = 0; i < words_of(s); ++i) {
        s.image.push_back(0x12345678u * (i + 1));
        s.mask.push_back(0xFF00FF00u);
    }
    return s;
}

TEST(Faults, OutputFailingAtEveryByte)
{
    const bytes file = build_sprite(palette_and_mask());
    for (int32 space : {B_CMAP8, B_RGB16, B_RGBA32}) {
        // prefs is shared and keeps the last value set, so a test sets the space it needs before
        // it translates.
        prefs.color_space = space;
        BMemoryIO probe_in(file.data(), file.size());
        BMallocIO whole;
        ASSERT_EQ(Translate(&probe_in, &sprite_info, nullptr, 0, &whole), B_OK);
        const size_t length = whole.BufferLength();
        for (fault how : {fault::error, fault::short_by_one}) {
            // Limits from 0 to length - 1 put the failure at the first byte, the last one and all
            // between. A failed write gives B_ERROR, where a failed read gives B_NO_TRANSLATOR.
            for (size_t limit = 0; limit < length; ++limit) {
                BMemoryIO in(file.data(), file.size());
                FailingOutput out(limit, how);
                ASSERT_EQ(Translate(&in, &sprite_info, nullptr, 0, &out), B_ERROR) << limit;
            }
            BMemoryIO in(file.data(), file.size());
            FailingOutput out(length, how);
            EXPECT_EQ(Translate(&in, &sprite_info, nullptr, 0, &out), B_OK);
        }
    }
}

// Each of the `reads` reads failing in each way: refused, nothing written.
void expect_each_failing_read_refused(const bytes& file, int reads)
{
    for (fault how : {fault::error, fault::short_by_one, fault::nothing}) {
        for (int n = 0; n < reads; ++n) {
            // A new stream for each run, since its call count never goes back to 0. The output
            // must be empty even when the last read fails, so nothing may be written until the
            // reads are all done.
            FailingInput in(file, n, how);
            BMallocIO out;
            EXPECT_EQ(Translate(&in, &sprite_info, nullptr, 0, &out), B_NO_TRANSLATOR) << "read " << n;
            EXPECT_EQ(out.BufferLength(), 0u) << "read " << n;
        }
    }
}

TEST(Faults, InputFailingAtEveryRead)
{
    prefs.color_space = B_RGB32;
    const bytes file = build_sprite(palette_and_mask());
    FailingInput counting(file, -1, fault::error);
    BMallocIO sink;
    ASSERT_EQ(Translate(&counting, &sprite_info, nullptr, 0, &sink), B_OK);
    // Header, palette, and a probe and a read each for image and mask.
    ASSERT_EQ(counting.Calls(), 6);
    expect_each_failing_read_refused(file, counting.Calls());
}

// A large sprite is read in bands while other threads walk: a read failing
// in any band ends the translation cleanly, with nothing written.
TEST(Faults, LargeSpriteFailingInAnyBand)
{
    prefs.color_space = B_RGBA32;
    sprite_recipe recipe;
    recipe.mode = 6u << 27;
    recipe.width_words = 1023;
    recipe.height_lines = 1099;
    for (uint32_t i = 0; i < words_of(recipe); ++i) {
        recipe.image.push_back(i * 2654435761u);
        recipe.mask.push_back(i % 7 == 0 ? 0 : 0xFFFFFFFFu);
    }
    const bytes file = build_sprite(recipe);
    FailingInput counting(file, -1, fault::error);
    BMallocIO sink;
    ASSERT_EQ(Translate(&counting, &sprite_info, nullptr, 0, &sink), B_OK);
    // The small sprite above needs 6 reads, palette included, when a plane comes in one piece.
    // Here the image alone is 1024 x 1100 pixels of 4 bytes, 4505600 bytes, and more than 8 reads
    // show that it was split.
    ASSERT_GT(counting.Calls(), 8) << "the planes should come in several bands";
    expect_each_failing_read_refused(file, counting.Calls());
}

TEST(Faults, SmallFileClaimingAHugeSpriteCostsNoMemory)
{
#ifdef UNDER_SANITIZER
    GTEST_SKIP() << "resident memory is the sanitizer's to say";
#endif
    // 30000 x 30000 pixels at 32 bits: 3.6 GB of image and as much output.
    sprite_recipe huge;
    huge.mode = 6u << 27;
    huge.width_words = 29999;
    huge.height_lines = 29999;
    huge.image = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // This comes to 3600000044, which still fits in 32 bits. The file itself is 44 bytes of header
    // and 11 words of image, 88 bytes in all.
    huge.next_offset = 44 + 30000u * 30000u * 4u;
    const bytes file = build_sprite(huge);
    ASSERT_LE(file.size(), 100u);
    status_t status = B_OK;
    const long growth = peak_growth_kib([] {},
                                        [&] {
                                            prefs.color_space = B_RGBA32;
                                            BMemoryIO in(file.data(), file.size());
                                            BMallocIO out;
                                            status = Translate(&in, &sprite_info, nullptr, 0, &out);
                                            if (status != B_NO_TRANSLATOR) ::_exit(1);
                                        });
    EXPECT_GE(growth, 0);
    EXPECT_LT(growth, 4 * 1024) << "KiB";
}

TEST(Faults, PeakMemoryIsImageMaskAndOutput)
{
#ifdef UNDER_SANITIZER
    GTEST_SKIP() << "resident memory is the sanitizer's to say";
#endif
    // 2048 x 1024 pixels at 8 bits with a mask: 2 MiB of image, 2 of mask,
    // 8 of RGB32 output.
    sprite_recipe s;
    s.mode = 28;
    s.width_words = 511;
    s.height_lines = 1023;
    s.image.assign(words_of(s), 0x01020304);
    s.mask.assign(words_of(s), 0xFFFFFFFF);
    const bytes file = build_sprite(s);
    const size_t out_size = 32 + 2048 * 1024 * 4;
    std::vector<unsigned char> out_buffer;
    // The caller's buffer is filled in the first function, ahead of the measured one, so its pages
    // are not counted as growth; a BMallocIO would grow during the translation and blur the
    // figure.
    const long growth = peak_growth_kib([&] { out_buffer.assign(out_size, 0); },
                                        [&] {
                                            prefs.color_space = B_RGB32;
                                            BMemoryIO in(file.data(), file.size());
                                            BMemoryIO out(out_buffer.data(), out_buffer.size());
                                            if (Translate(&in, &sprite_info, nullptr, 0, &out) != B_OK)
                                                ::_exit(1);
                                        });
    const long needed_kib = (2 + 2 + 8) * 1024;
    // The bounds are 6144 and 14336 KiB around the 12288 needed. The lower one catches a
    // measurement that missed the work, the upper one a further whole copy of a plane or of the
    // output.
    EXPECT_GT(growth, needed_kib / 2);
    EXPECT_LT(growth, needed_kib + 2 * 1024) << "KiB";
}

} // namespace
