// SPDX-License-Identifier: MIT
#include "rgba_rows.h"

#include <algorithm>
#include <new>

#include <TranslatorFormats.h>

#include "decode.h"
#include "handed_sprite.h"
#include "recording_stream.h"

// Runs an add-on over an image and hands its bitmap output on as RGBA rows. translate_rows
// prepares the input and identifies it unless the caller passes `judged`; translate_handed then
// has the add-on write into an RgbaRowStream. The stream calls `start` from Begin, then converts
// each stored row in Row, into the caller's memory or its own one-row buffer.
bool RgbaRowStream::Begin(const bitmap_header& header)
{
    try {
        if (!fRows.place) fConverted.resize(size_t(header.width) * 4);
    } catch (const std::bad_alloc&) {
        return Fail(outcome::no_memory, {});
    }
    return fRows.start(header.width, header.height) || Fail(outcome::no_memory, {});
}

bool RgbaRowStream::Row(uint32 y, const unsigned char* row)
{
    const bitmap_header& h = Header();
    unsigned char* rgba = fRows.place ? fRows.place(y) : fConverted.data();
    if (rgba == nullptr) return Fail(outcome::no_memory, {});
    row_to_rgba(h.space, row, h.width, rgba);
    // The alpha plane replaces the converted alpha only when it has exactly one byte a pixel,
    // which also keeps the row offset below in bounds.
    if (fAlpha != nullptr && fAlpha->size() == size_t(h.width) * h.height &&
        space_has_transparency(h.space)) {
        const uint8* a = fAlpha->data() + size_t(y) * h.width;
        for (uint32 x = 0; x < h.width; ++x) rgba[size_t(x) * 4 + 3] = a[x];
    }
    return !fRows.row || fRows.row(y, rgba) || Fail(outcome::no_memory, {});
}

result translate_handed(const AddOn& translator, RecordingStream& in, const HandedSprite& handed,
                        const translator_info& info, const std::string& name, const rgba_rows& rows)
{
    RgbaRowStream sink(rows, &handed.Alpha());
    RecordingStream destination(sink);
    // Identification may have moved the position.
    in.Seek(0, SEEK_SET);
    const status_t status = translator.translate(&in, &info, nullptr, B_TRANSLATOR_BITMAP, &destination);
    if (status == B_NO_TRANSLATOR) return translate_refusal(in, name);
    std::string detail;
    // Finish comes first to collect the detail, but a failed read is reported ahead of it: the
    // sink would only see its result, such as a truncated stream.
    const outcome got = sink.Finish(&detail);
    if (in.ReadFailed()) return translate_failure(in, name, destination, "the image in memory");
    if (got != outcome::ok) return fail(got, name, detail);
    if (status != B_OK) return translate_failure(in, name, destination, "the image in memory");
    return {};
}

result translate_rows(const AddOn& translator, BPositionIO& source, const std::string& name, uint64 budget,
                      const rgba_rows& rows, const translator_info* judged)
{
    // The add-on's one bitmap beside what the host hands it.
    HandedSprite handed;
    if (result r = handed.Make(source, name, true, budget, 1); r.what != outcome::ok) return r;
    RecordingStream in(handed.Stream());
    translator_info info;
    sprite_extent extent;
    if (judged != nullptr)
        info = *judged;
    else if (result r = identify_extent(translator, in, name, &info, &extent); r.what != outcome::ok)
        return r;
    return translate_handed(translator, in, handed, info, name, rows);
}
