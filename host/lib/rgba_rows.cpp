// SPDX-License-Identifier: MIT
#include "rgba_rows.h"

#include <algorithm>
#include <new>

#include <TranslatorFormats.h>

#include "decode.h"
#include "handed_sprite.h"
#include "recording_stream.h"

bool RgbaRowStream::Fail(outcome what, const std::string& why)
{
    if (fFailure == outcome::ok) {
        fFailure = what;
        fError = why;
    }
    return false;
}

bool RgbaRowStream::Row(const unsigned char* row)
{
    unsigned char* rgba = fRows.place ? fRows.place(fDone) : fConverted.data();
    if (rgba == nullptr) return Fail(outcome::no_memory, {});
    row_to_rgba(fHeader.space, row, fHeader.width, rgba);
    if (fAlpha != nullptr && fAlpha->size() == size_t(fHeader.width) * fHeader.height &&
        space_has_transparency(fHeader.space)) {
        const uint8* a = fAlpha->data() + size_t(fDone) * fHeader.width;
        for (uint32 x = 0; x < fHeader.width; ++x) rgba[size_t(x) * 4 + 3] = a[x];
    }
    if (fRows.row && !fRows.row(fDone, rgba)) return Fail(outcome::no_memory, {});
    ++fDone;
    return true;
}

ssize_t RgbaRowStream::Write(const void* buffer, size_t size)
{
    if (fFailure != outcome::ok) return B_ERROR;
    const auto* p = static_cast<const unsigned char*>(buffer);
    const size_t total = size;
    fReceived += size;
    while (size > 0 && fHeaderGot < sizeof fHeaderBytes) {
        fHeaderBytes[fHeaderGot++] = *p++, --size;
        if (fHeaderGot < sizeof fHeaderBytes) continue;
        std::string why;
        if (!parse_bitmap_header(fHeaderBytes, &fHeader, &why))
            return Fail(outcome::unsupported, why), B_ERROR;
        try {
            if (!fRows.place) fConverted.resize(size_t(fHeader.width) * 4);
            fPartial.reserve(fHeader.row_bytes);
        } catch (const std::bad_alloc&) {
            return Fail(outcome::no_memory, {}), B_ERROR;
        }
        if (!fRows.start(fHeader.width, fHeader.height)) return Fail(outcome::no_memory, {}), B_ERROR;
    }
    while (size > 0 && fDone < fHeader.height) {
        if (fPartial.empty() && size >= fHeader.row_bytes) {
            if (!Row(p)) return B_ERROR;
            p += fHeader.row_bytes, size -= fHeader.row_bytes;
            continue;
        }
        const size_t take = std::min<size_t>(size, fHeader.row_bytes - fPartial.size());
        fPartial.insert(fPartial.end(), p, p + take);
        p += take, size -= take;
        if (fPartial.size() == fHeader.row_bytes) {
            if (!Row(fPartial.data())) return B_ERROR;
            fPartial.clear();
        }
    }
    return ssize_t(total);
}

outcome RgbaRowStream::Finish(std::string* detail) const
{
    if (fFailure != outcome::ok) {
        *detail = fError;
        return fFailure;
    }
    if (fHeaderGot < sizeof fHeaderBytes || fDone < fHeader.height) {
        *detail = "bitmap stream is truncated";
        return outcome::unsupported;
    }
    return outcome::ok;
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
    RgbaRowStream sink(rows, &handed.Alpha());
    RecordingStream destination(sink);
    in.Seek(0, SEEK_SET);
    const status_t status = translator.translate(&in, &info, nullptr, B_TRANSLATOR_BITMAP, &destination);
    if (status == B_NO_TRANSLATOR) return translate_refusal(in, name);
    std::string detail;
    const outcome got = sink.Finish(&detail);
    if (in.ReadFailed()) return translate_failure(in, name, destination, "the image in memory");
    if (got != outcome::ok) return fail(got, name, detail);
    if (status != B_OK) return translate_failure(in, name, destination, "the image in memory");
    return {};
}
