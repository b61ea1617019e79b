// SPDX-License-Identifier: MIT
#include "sprite_decoding.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include <CheckedSize.h>

#include "PlainText.h"
#include "rgba_image.h"
#include "rgba_rows.h"
#include "shown_size.h"

namespace {

constexpr uint64 rgba_bytes = 4;

// Sums of premultiplied colour for each pixel of a reduced picture.
struct box_sum {
    uint64 red = 0, green = 0, blue = 0, alpha = 0, count = 0;
};

// A picture reduced to fit `side` x `side` at the pixels' true shape, made
// from rows as they arrive: each sprite pixel adds to every reduced pixel
// its block of screen pixels reaches.
class Reducer {
  public:
    Reducer(uint32 width, uint32 height, const pixel_shape& shape, uint32 side)
        : fWidth(width), fShownWidth(std::max<uint64>(1, shown_width(width, shape))),
          fShownHeight(std::max<uint64>(1, shown_height(height, shape))), fShape(shape)
    {
        const uint64 longer = std::max(fShownWidth, fShownHeight);
        fOutWidth = uint32(std::max<uint64>(1, fShownWidth * side / longer));
        fOutHeight = uint32(std::max<uint64>(1, fShownHeight * side / longer));
        fSums.resize(size_t(fOutWidth) * fOutHeight);
    }

    void Row(uint32 y, const unsigned char* rgba)
    {
        const uint32 top = Span(y, fShape.y_factor, fShownHeight, fOutHeight);
        const uint32 bottom = std::max(top + 1, Span(y + 1, fShape.y_factor, fShownHeight, fOutHeight));
        for (uint32 x = 0; x < fWidth; ++x) {
            const unsigned char* p = rgba + size_t(x) * 4;
            const uint32 left = Span(x, fShape.x_factor, fShownWidth, fOutWidth);
            const uint32 right = std::max(left + 1, Span(x + 1, fShape.x_factor, fShownWidth, fOutWidth));
            for (uint32 oy = top; oy < std::min(bottom, fOutHeight); ++oy)
                for (uint32 ox = left; ox < std::min(right, fOutWidth); ++ox) {
                    box_sum& s = fSums[size_t(oy) * fOutWidth + ox];
                    s.red += uint64(p[0]) * p[3];
                    s.green += uint64(p[1]) * p[3];
                    s.blue += uint64(p[2]) * p[3];
                    s.alpha += p[3];
                    ++s.count;
                }
        }
    }

    QImage Image() const
    {
        QImage image(int(fOutWidth), int(fOutHeight), QImage::Format_ARGB32);
        if (image.isNull()) return image;
        for (uint32 y = 0; y < fOutHeight; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
            for (uint32 x = 0; x < fOutWidth; ++x) {
                const box_sum& s = fSums[size_t(y) * fOutWidth + x];
                if (s.alpha == 0) {
                    row[x] = qRgba(0, 0, 0, 0);
                    continue;
                }
                row[x] = qRgba(int(s.red / s.alpha), int(s.green / s.alpha), int(s.blue / s.alpha),
                               int(s.alpha / s.count));
            }
        }
        return image;
    }

    static uint64 Bytes(uint32 side) { return uint64(side) * side * (sizeof(box_sum) + rgba_bytes); }

  private:
    // The reduced pixel where sprite pixel `at` starts.
    static uint32 Span(uint64 at, uint32 factor, uint64 shown, uint32 out)
    {
        // at <= 2^32, factor below 2^13 (dots per inch take 13 bits), out
        // at most a tile's side: far below 2^64.
        return uint32(std::min<uint64>(out, at * factor * out / shown));
    }

    uint32 fWidth;
    uint64 fShownWidth, fShownHeight;
    pixel_shape fShape;
    uint32 fOutWidth = 1, fOutHeight = 1;
    std::vector<box_sum> fSums;
};

// Why `decoded` shows no picture, whole and in a few words.
template <typename Decoded> void Refuse(const result& why, Decoded* decoded)
{
    decoded->refusal = text_of(why.message);
    decoded->brief = text_of(why.brief);
}

// What identifying costs nothing to speak of: the extent, and the memory
// a decoding of it takes with `more` bytes of the window's own; what
// Identify said is kept in `info` for the translation.
result judge(const AddOn& translator, const SpriteSource& source, const sprite_entry& sprite,
             const std::string& label, uint64 more, uint64 limit, sprite_extent* extent, uint64* needed,
             translator_info* info)
{
    OneSpriteIO stream(source, sprite);
    if (result r = sprite_extent_of(translator, stream, label, extent, info); r.what != outcome::ok) return r;
    uint64 rows = 0;
    // The add-on's words and its bitmap, a row as it arrives and as RGBA.
    if (!size_mul(extent->width, 2 * rgba_bytes, &rows) ||
        !size_add(rows, decoding_bytes(*extent, 1), &rows) || !size_add(rows, more, needed))
        *needed = ~uint64(0);
    return within_budget(*extent, *needed, limit, label);
}

} // namespace

bool decode_tile(const AddOn& translator, const SpriteSource& source, const sprite_entry& sprite,
                 const std::string& label, uint32 side, const std::shared_ptr<MemoryBudget>& budget,
                 const std::atomic<bool>& cancelled, decoded_tile* tile)
{
    uint64 needed = 0;
    translator_info info;
    if (result r = judge(translator, source, sprite, label, Reducer::Bytes(side), budget->Limit(),
                         &tile->extent, &needed, &info);
        r.what != outcome::ok) {
        Refuse(r, tile);
        return true;
    }
    if (!budget->Take(needed, cancelled)) return false;
    const BudgetHold hold(budget, needed);
    const sprite_extent& extent = tile->extent;
    // Small enough to show whole: kept pixel for pixel, shaped as it is drawn.
    const bool whole =
        shown_width(extent.width, extent.shape) <= side && shown_height(extent.height, extent.shape) <= side;
    std::unique_ptr<Reducer> reducer;
    const rgba_rows into_image = image_rows(&tile->image);
    rgba_rows rows;
    rows.start = [&](uint32 width, uint32 height) {
        // The memory was judged for the extent the header announced.
        if (width != extent.width || height != extent.height) return false;
        try {
            if (whole) return into_image.start(width, height);
            reducer = std::make_unique<Reducer>(width, height, extent.shape, side);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    };
    rows.row = [&](uint32 y, const unsigned char* rgba) {
        if (cancelled.load()) return false;
        if (reducer == nullptr) return into_image.row(y, rgba);
        reducer->Row(y, rgba);
        return true;
    };
    OneSpriteIO stream(source, sprite);
    const result r = translate_rows(translator, stream, label, budget->Limit(), rows, &info);
    if (cancelled.load()) return false;
    if (r.what == outcome::ok && reducer != nullptr) {
        tile->image = reducer->Image();
        tile->reduced = true;
    }
    if (r.what == outcome::ok && tile->image.isNull()) {
        Refuse(fail(outcome::no_memory, label), tile);
        return true;
    }
    if (r.what != outcome::ok) {
        tile->image = QImage();
        Refuse(r, tile);
    }
    return true;
}

bool decode_large(const AddOn& translator, const SpriteSource& source, const sprite_entry& sprite,
                  const std::string& label, const std::shared_ptr<MemoryBudget>& budget,
                  const std::atomic<bool>& cancelled, decoded_large* large)
{
    uint64 needed = 0;
    sprite_extent& extent = large->extent;
    uint64 image_bytes = 0;
    translator_info info;
    const result judged =
        judge(translator, source, sprite, label, 0, budget->Limit(), &extent, &needed, &info);
    if (judged.what != outcome::ok) {
        Refuse(judged, large);
        return true;
    }
    // The window's own image beside the add-on's.
    if (!size_product(&image_bytes, uint64(extent.width), uint64(extent.height), rgba_bytes) ||
        !size_add(needed, image_bytes, &needed))
        needed = ~uint64(0);
    if (result r = within_budget(extent, needed, budget->Limit(), label); r.what != outcome::ok) {
        Refuse(r, large);
        return true;
    }
    if (!budget->Take(needed, cancelled)) return false;
    // The image's share stays with it; the rest goes back as the decoding
    // ends.
    auto image_hold = std::make_shared<BudgetHold>(budget, image_bytes);
    const BudgetHold decoding(budget, needed - image_bytes);
    const rgba_rows into_image = image_rows(&large->image);
    rgba_rows rows;
    rows.start = [&](uint32 width, uint32 height) {
        // The memory was judged for the extent the header announced; the
        // budget keeps each side within what QImage takes.
        if (width != extent.width || height != extent.height || width > uint32(INT32_MAX) / 4 ||
            height > uint32(INT32_MAX))
            return false;
        return into_image.start(width, height);
    };
    rows.row = [&](uint32 y, const unsigned char* rgba) {
        return !cancelled.load() && into_image.row(y, rgba);
    };
    OneSpriteIO stream(source, sprite);
    const result r = translate_rows(translator, stream, label, budget->Limit(), rows, &info);
    if (cancelled.load()) return false;
    if (r.what != outcome::ok) {
        large->image = QImage();
        Refuse(r, large);
        return true;
    }
    large->hold = std::move(image_hold);
    return true;
}
