// SPDX-License-Identifier: MIT
#include "thumbnail.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include <File.h>
#include <GraphicsDefs.h>

#include "bitmap_png.h"
#include "command_line.h"
#include "decode.h"
#include "options.h"
#include "output_file.h"
#include "prepared_sprite.h"
#include "recording_stream.h"

namespace {

constexpr uint32 channels = 4;
constexpr uint32 alpha = 3;

} // namespace

void thumbnail_size(uint64 width, uint64 height, uint32 size, uint32* out_width, uint32* out_height)
{
    const uint64 longest = std::max(width, height);
    if (longest <= size) {
        const uint64 factor = size / longest;
        *out_width = uint32(width * factor);
        *out_height = uint32(height * factor);
        return;
    }
    *out_width = std::max<uint32>(1, uint32((width * size + longest / 2) / longest));
    *out_height = std::max<uint32>(1, uint32((height * size + longest / 2) / longest));
}

uint64 thumbnail_bytes(uint32 width, uint32 height, const pixel_shape& shape, uint32 size)
{
    uint32 out_width, out_height;
    thumbnail_size(uint64(width) * shape.x_factor, uint64(height) * shape.y_factor, size, &out_width,
                   &out_height);
    // The thumbnail; its column ends, sums across and sums gathered; the
    // row at hand as RGBA and a row arriving in pieces.
    return uint64(out_width) * out_height * channels + uint64(out_width) * (1 + 2 * channels) * 8 +
           uint64(width) * channels * 2;
}

ThumbnailStream::ThumbnailStream(uint32 size, const pixel_shape& shape, const std::vector<uint8>* alpha_bytes)
    : RgbaRowStream({[this](uint32 width, uint32 height) { return Start(width, height); },
                     [this](uint32 y, const unsigned char* rgba) { return Take(y, rgba); },
                     {}},
                    alpha_bytes),
      fSize(size), fShape(shape)
{
}

bool ThumbnailStream::Start(uint32 width, uint32 height)
{
    fWidth = uint64(width) * fShape.x_factor;
    fHeight = uint64(height) * fShape.y_factor;
    thumbnail_size(fWidth, fHeight, fSize, &fOut.width, &fOut.height);
    // Enlarged only when neither side shrinks; one side longer than the
    // size means reducing both.
    fEnlarging = fOut.width >= fWidth && fOut.height >= fHeight;
    try {
        fOut.pixels.assign(size_t(fOut.width) * fOut.height * channels, 0);
        if (!fEnlarging) {
            // Reduced, each side is at least as long as the thumbnail's, so
            // the columns tile it with no gap or overlap.
            fColumns.resize(size_t(fOut.width) + 1);
            for (uint32 t = 0; t <= fOut.width; ++t) fColumns[t] = uint64(t) * fWidth / fOut.width;
            fAcross.resize(size_t(fOut.width) * channels);
            fSums.assign(size_t(fOut.width) * channels, 0);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Source row y is the stretched rows [y * y_factor, (y + 1) * y_factor),
// each the thumbnail's rows of a whole factor.
void ThumbnailStream::Enlarge(const uint8* rgba, uint32 y)
{
    const uint64 factor = fOut.width / fWidth;
    const uint64 across = factor * fShape.x_factor, down = factor * fShape.y_factor;
    const size_t out_row = size_t(fOut.width) * channels;
    uint8* first = fOut.pixels.data() + size_t(y * down) * out_row;
    for (uint32 x = 0; x < fOut.width; ++x)
        std::memcpy(first + size_t(x) * channels, rgba + size_t(x / across) * channels, channels);
    for (uint64 k = 1; k < down; ++k) std::memcpy(first + size_t(k) * out_row, first, out_row);
}

// Each thumbnail pixel averages the stretched pixels its area covers,
// colours weighted by their alpha so that transparent pixels lend no
// colour: a source pixel counts once for every stretched pixel of it
// inside the area.
void ThumbnailStream::Reduce(const uint8* rgba, uint32 y)
{
    const uint64 xf = fShape.x_factor;
    for (uint32 t = 0; t < fOut.width; ++t) {
        uint64* sum = fAcross.data() + size_t(t) * channels;
        std::fill_n(sum, channels, 0);
        for (uint64 at = fColumns[t], end = fColumns[t + 1]; at < end;) {
            const uint64 x = at / xf, next = std::min(end, (x + 1) * xf), weight = next - at;
            const uint8* p = rgba + size_t(x) * channels;
            for (uint32 c = 0; c < alpha; ++c) sum[c] += weight * p[c] * p[alpha];
            sum[alpha] += weight * p[alpha];
            at = next;
        }
    }
    uint64 at = uint64(y) * fShape.y_factor;
    const uint64 end = at + fShape.y_factor;
    while (at < end && fOutRow < fOut.height) {
        const uint64 row_start = uint64(fOutRow) * fHeight / fOut.height;
        const uint64 row_end = uint64(fOutRow + 1) * fHeight / fOut.height;
        const uint64 rows = std::min(end, row_end) - at;
        for (size_t i = 0; i < fSums.size(); ++i) fSums[i] += rows * fAcross[i];
        at += rows;
        if (at < row_end) break;
        uint8* dest = fOut.pixels.data() + size_t(fOutRow) * fOut.width * channels;
        for (uint32 t = 0; t < fOut.width; ++t, dest += channels) {
            uint64* sum = fSums.data() + size_t(t) * channels;
            const uint64 count = (row_end - row_start) * (fColumns[t + 1] - fColumns[t]);
            for (uint32 c = 0; c < alpha; ++c)
                dest[c] = uint8(sum[alpha] == 0 ? 0 : (sum[c] + sum[alpha] / 2) / sum[alpha]);
            dest[alpha] = uint8((sum[alpha] + count / 2) / count);
            std::fill_n(sum, channels, 0);
        }
        ++fOutRow;
    }
}

bool ThumbnailStream::Take(uint32 y, const uint8* rgba)
{
    if (fEnlarging)
        Enlarge(rgba, y);
    else
        Reduce(rgba, y);
    return true;
}

result ThumbnailStream::Finish(rgba_bitmap* out)
{
    result got = Finished();
    if (got.what == outcome::ok) *out = std::move(fOut);
    return got;
}

result thumbnail_of(const AddOn& translator, BPositionIO& source, const std::string& name, uint32 size,
                    uint64 budget, rgba_bitmap* out)
{
    // The add-on's copy of the words and its one bitmap, and what the
    // thumbnail holds as the rows arrive.
    prepared_sprite sprite;
    handing how;
    how.extra = [size](const sprite_extent& extent) {
        return thumbnail_bytes(extent.width, extent.height, extent.shape, size);
    };
    if (result r = prepare_sprite(translator, source, name, budget, how, &sprite); r.what != outcome::ok)
        return r;
    ThumbnailStream thumbnail(size, sprite.extent.shape, &sprite.handed.Alpha());
    RecordingStream destination(thumbnail);
    if (result r = translate_prepared(translator, sprite, destination, destination, "the thumbnail",
                                      [&] { return fail(thumbnail.Failure(), name, thumbnail.Error()); });
        r.what != outcome::ok)
        return r;
    return named(thumbnail.Finish(out), name);
}

namespace {

// The caller may hold OUT open and read it back (as thumbnailers' callers
// do): it is written in place, not replaced, and emptied on any failure.
result write_thumbnail(const AddOn& translator, const std::string& in, const std::string& out, uint32 size,
                       uint64 budget)
{
    OutputFile output;
    if (const int error = output.OpenInPlace(out))
        return fail(outcome::write_failed, out, output.Reason(error));
    BFile file(in.c_str(), B_READ_ONLY);
    if (file.InitCheck() != B_OK) return fail(outcome::unreadable, in, std::strerror(file.LastErrno()));
    rgba_bitmap thumbnail;
    if (result r = thumbnail_of(translator, file, in, size, budget, &thumbnail); r.what != outcome::ok)
        return r;
    RecordingStream destination(output.Stream());
    const png_sink sink = [&](const void* bytes, size_t n) {
        return destination.Write(bytes, n) == ssize_t(n);
    };
    const result written = write_rgba_png(thumbnail, sink);
    if (destination.WriteFailed()) return fail(outcome::write_failed, out, destination.ErrorText());
    if (written.what != outcome::ok) return named(written, in);
    if (const int commit_error = output.Commit())
        return fail(outcome::write_failed, out, output.Reason(commit_error));
    return {};
}

} // namespace

// A thumbnail in full colour with the mask as alpha, whatever the setting.
int run_thumbnail(const options& opt)
{
    if (opt.args.size() != 2) return usage_error("thumbnail needs IN and OUT.png");
    if (opt.have_space)
        return usage_error("thumbnail always reads sprites in full colour; --space does not apply");
    const std::string& in = opt.args[0];
    const std::string& out = opt.args[1];
    const int32 full_colour = B_RGBA32;
    AddOn translator;
    if (!load_in_space(opt, &full_colour, &translator)) return exit_failed;
    const result r = write_thumbnail(translator, in, out, opt.size,
                                     opt.have_max_memory ? opt.max_memory : thumbnail_memory_budget);
    if (r.what != outcome::ok) return say(r);
    return exit_ok;
}
