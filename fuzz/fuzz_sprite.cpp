// SPDX-License-Identifier: MIT
// Arbitrary bytes as a sprite file: Identify, then Translate in each colour
// space and one unknown, checking what must hold between them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <DataIO.h>
#include <GraphicsDefs.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include "FileWords.h"
#include "Mirvane.h"
#include "PrefsLoader.h"

namespace {

// The last entry is held to the same rules as the others: check_output wants the number itself,
// 77, back in the header's colour space field.
const int32 spaces[] = {B_CMAP8, B_RGB15, B_RGBA15, B_RGB16, B_RGB32, B_RGBA32, 77};

// The header's floats are big-endian, so the bits are put in host order first and then copied, as
// reading them through a cast pointer would break the aliasing rules.
float be_float(const uint8_t* p)
{
    const uint32_t bits = be32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void check(bool ok, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// 64 bits are too few: two fields of 0xFFFFFFFF give 2^64 words, and in bytes, with a mask, 2^67.
typedef unsigned __int128 wide;

// The sprite's sizes recomputed apart from the reader, in 128 bits, where
// nothing the 32-bit fields can hold wraps: an accepted header must add up,
// name the width it has, and have a widest output (4 bytes a pixel, rows of
// whole 4-pixel groups) that fits the bitmap header's 32-bit data size.
void check_sizes(const uint8_t* header, unsigned width, unsigned height, unsigned bpp)
{
    // Both counts are stored less one, hence the + 1 wherever they are used. Reads reach byte 52
    // of the stream, which the caller must have.
    const wide width_words = le32(header + 28), height_lines = le32(header + 32);
    const wide first_bit = le32(header + 36), last_bit = le32(header + 40);
    const wide image_offset = le32(header + 44), mask_offset = le32(header + 48);
    // An offset of 44 or less means no palette; without the test the unsigned subtraction would
    // wrap.
    const wide palette = image_offset > 44 ? image_offset - 44 : 0;
    // Equal offsets mean no mask; otherwise the mask is counted as large as the image.
    const wide planes = mask_offset == image_offset ? 1 : 2;
    const wide words = (width_words + 1) * (height_lines + 1);
    // One word by one line with neither palette nor mask must say 4 + 44 = 48.
    check(palette + words * 4 * planes + 44 == wide(le32(header + 12)),
          "an accepted sprite is as large as it says");
    // Must come before the width is worked out, which divides by bpp and would wrap if last_bit
    // were over 31.
    check(bpp >= 1 && bpp <= 32 && first_bit <= 31 && last_bit <= 31, "depth and bit fields");
    // Whole words of pixels, less those unused at the left and right. At 8 bpp, two words hold 8
    // pixels; first_bit 8 drops one and last_bit 23 drops (31 - 23) / 8 = 1, leaving 6.
    const wide w = (width_words + 1) * (32 / bpp) - first_bit / bpp - (31 - last_bit) / bpp;
    check(w == width && height_lines + 1 == height, "the name gives the true size");
    // A width of 6 rounds up to two groups of 16 bytes, so 32 bytes a row.
    check((w + 3) / 4 * 16 * (height_lines + 1) <= 0xFFFFFFFFu, "the widest output fits 32 bits");
}

// Whether a stream of `size` bytes holds every byte the accepted sprite
// needs.
bool data_complete(const uint8_t* header, uint64_t size)
{
    // Offsets count from the sprite, which starts at byte 12 of the stream. One word by one line
    // at image offset 44 without a mask ends at 12 + 44 + 4 = 60.
    const wide image_offset = le32(header + 44), mask_offset = le32(header + 48);
    const wide words = (wide(le32(header + 28)) + 1) * (wide(le32(header + 32)) + 1);
    const wide palette_end = image_offset > 44 ? 12 + image_offset : 0;
    wide end = 12 + image_offset + 4 * words;
    // The two offsets come in no fixed order, so the later end decides.
    if (mask_offset != image_offset) end = std::max(end, 12 + mask_offset + 4 * words);
    return wide(size) >= end && wide(size) >= palette_end;
}

// The fuzzer's bytes, then a pattern up to a length the input claims: a
// header that claims a large sprite is driven all the way through the
// translation without an input of that size.
class PatternTail : public BPositionIO {
  public:
    // Keeps the pointer and copies nothing, so the input must outlive the stream.
    PatternTail(const uint8_t* data, size_t given, uint64_t length)
        : fData(data), fGiven(given), fLength(length)
    {
    }
    ssize_t ReadAt(off_t64 position, void* buffer, size_t size) override
    {
        if (position < 0) return B_BAD_VALUE;
        auto* out = static_cast<uint8_t*>(buffer);
        size_t n = 0;
        // A pattern byte depends on its position alone, so separate streams over the same input
        // read alike. A read that crosses fLength comes back short, and one from there on gives 0.
        // fPosition is left as it was.
        for (uint64_t at = uint64_t(position); n < size && at < fLength; ++n, ++at)
            out[n] = at < fGiven ? fData[at] : uint8_t((at * 0x9E3779B1u) >> 13);
        return ssize_t(n);
    }
    ssize_t WriteAt(off_t64, const void*, size_t) override { return B_NOT_SUPPORTED; }
    off_t64 Seek(off_t64 position, uint32 mode) override
    {
        // Nothing is clamped: a position past the end reads as empty, and a negative one is
        // refused by ReadAt.
        if (mode == SEEK_SET)
            fPosition = position;
        else if (mode == SEEK_CUR)
            fPosition += position;
        else
            fPosition = off_t64(fLength) + position;
        return fPosition;
    }
    off_t64 Position() const override { return fPosition; }
    status_t GetSize(off_t64* size) const override
    {
        *size = off_t64(fLength);
        return B_OK;
    }

  private:
    const uint8_t* fData;
    size_t fGiven;
    uint64_t fLength;
    off_t64 fPosition = 0;
};

// Keeps a bitmap stream's header and counts the rest, so that a large
// translation costs no second copy.
class HeaderSink : public BPositionIO {
  public:
    ssize_t Write(const void* buffer, size_t size) override
    {
        const auto* p = static_cast<const uint8_t*>(buffer);
        // Indexed by the running length, so a header that arrives in pieces, say 20 bytes and then
        // 12, still lands in place.
        for (size_t i = 0; i < size && fLength + i < sizeof header; ++i) header[fLength + i] = p[i];
        fLength += size;
        return ssize_t(size);
    }
    ssize_t ReadAt(off_t64, void*, size_t) override { return B_NOT_SUPPORTED; }
    ssize_t WriteAt(off_t64, const void*, size_t) override { return B_NOT_SUPPORTED; }
    off_t64 Seek(off_t64, uint32) override { return B_NOT_SUPPORTED; }
    off_t64 Position() const override { return off_t64(fLength); }
    uint8_t header[32] = {};
    uint64_t fLength = 0;
};

// What every accepted translation's header must say.
void check_output(const uint8_t* p, uint64_t length, int32 space, unsigned width, unsigned height)
{
    // Comes first, as the reads below need all 32 bytes to be there.
    check(length >= 32, "header written");
    const uint32_t row_bytes = be32(p + 20), data_size = be32(p + 28);
    check(be32(p) == B_TRANSLATOR_BITMAP, "magic");
    check(be_float(p + 4) == 0 && be_float(p + 8) == 0, "bounds start at 0");
    // The bounds are inclusive: a width of 6 has its right edge at 5.
    check(be_float(p + 12) == float(width - 1) && be_float(p + 16) == float(height - 1),
          "bounds match W and H");
    check(be32(p + 24) == uint32_t(space), "colour space as stored");
    check(row_bytes % 4 == 0, "rows are whole words");
    // Multiplied in 64 bits, so that a product too large for the field can't wrap round to match
    // it.
    check(uint64_t(row_bytes) * height == data_size, "data size is rows times height");
    check(length == 32 + uint64_t(data_size), "output length is 32 plus the data size");
    const uint32_t pixel_bytes = output_bytespp_of(output_bpp_of(space));
    // At most three pixels of padding: at one byte a pixel, a width of 5 allows a row of 8 bytes
    // but not 12.
    check(row_bytes / pixel_bytes >= width && row_bytes / pixel_bytes < width + 4, "row holds W padded");
}

constexpr uint64_t max_claimed_length = uint64_t(1) << 21;
const translator_info sprite_info = {SPRITE_FORMAT, 0, B_TRANSLATOR_BITMAP, 0, 0, "", ""};

// The input less its last four bytes, which claim the stream's length.
void fuzz_claimed_length(const uint8_t* data, size_t size)
{
    if (size < 4) return;
    const size_t given = size - 4;
    // Never shorter than the bytes given. The same word also picks the colour space below.
    const uint64_t length = std::max<uint64_t>(given, le32(data + given) % (max_claimed_length + 1));
    PatternTail id_stream(data, given, length);
    translator_info info;
    if (Identify(&id_stream, nullptr, nullptr, &info, B_TRANSLATOR_BITMAP) != B_OK) return;
    uint8_t header[56];
    // Read through the stream and not from data, as the bytes given may end inside the header and
    // the pattern then supplies the rest.
    check(id_stream.ReadAt(0, header, sizeof header) == ssize_t(sizeof header), "header readable");
    unsigned width = 0, height = 0, bpp = 0;
    check(std::sscanf(info.name, "RiscOSSprite %ux%u %ubpp", &width, &height, &bpp) == 3, "name text");
    check_sizes(header, width, height, bpp);
    const int32 space = spaces[le32(data + given) % std::size(spaces)];
    prefs.color_space = space;
    PatternTail in(data, given, length);
    HeaderSink out;
    const status_t status = Translate(&in, &sprite_info, nullptr, B_TRANSLATOR_BITMAP, &out);
    if (status == B_NO_TRANSLATOR) {
        // Goes one way only: a refusal needs short data, but short data that is translated all the
        // same just has its output checked.
        check(!data_complete(header, length), "Translate refuses only short data");
        check(out.fLength == 0, "nothing written on short data");
        return;
    }
    check(status == B_OK, "Translate succeeds on an identified sprite");
    check_output(out.header, out.fLength, space, width, height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    translator_info info;
    BMemoryIO id_stream(data, size);
    const status_t identified = Identify(&id_stream, nullptr, nullptr, &info, B_TRANSLATOR_BITMAP);
    check(identified == B_OK || identified == B_NO_TRANSLATOR, "Identify answers B_OK or B_NO_TRANSLATOR");
    unsigned width = 0, height = 0, bpp = 0;
    // check_sizes reads the header straight from data without knowing its size, so it runs only on
    // an accepted sprite.
    if (identified == B_OK) {
        check(std::sscanf(info.name, "RiscOSSprite %ux%u %ubpp", &width, &height, &bpp) == 3, "name text");
        check_sizes(data, width, height, bpp);
    }

    // Streams are made anew for each space, so every translation starts at byte 0 and BufferLength
    // counts its output alone.
    for (int32 space : spaces) {
        prefs.color_space = space;
        BMemoryIO in(data, size);
        BMallocIO out;
        const status_t status = Translate(&in, &sprite_info, nullptr, B_TRANSLATOR_BITMAP, &out);
        if (identified != B_OK) {
            check(status == B_NO_TRANSLATOR, "Translate refuses what Identify refuses");
            check(out.BufferLength() == 0, "nothing written on refusal");
            continue;
        }
        if (status == B_NO_TRANSLATOR) {
            check(!data_complete(data, size), "Translate refuses only short data");
            check(out.BufferLength() == 0, "nothing written on short data");
            continue;
        }
        check(status == B_OK, "Translate succeeds on an identified sprite");
        check_output(static_cast<const uint8_t*>(out.Buffer()), out.BufferLength(), space, width, height);
    }
    // The same input again, its last four bytes now a claim instead of sprite data.
    fuzz_claimed_length(data, size);
    return 0;
}
