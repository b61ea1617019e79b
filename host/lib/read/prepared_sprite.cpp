// SPDX-License-Identifier: MIT
#include "prepared_sprite.h"

#include <CheckedSize.h>
#include <TranslatorFormats.h>

#include "refusal.h"

// Takes a sprite through two stages. The first settles which stream the add-on sees, wraps it in a
// recorder, identifies it and weighs its memory; the second rewinds the same recorder and
// translates through it. The second stage needs `in` and `info` as the first left them, and asks
// the recorder what the reads met when it explains a failure.
result prepare_sprite(const AddOn& translator, BPositionIO& source, const std::string& name, uint64 budget,
                      const handing& how, prepared_sprite* sprite)
{
    sprite->name = name;
    if (result r = sprite->handed.Make(source, name, how.whole, budget, how.images, how.held, how.shown);
        r.what != outcome::ok)
        return r;
    RecordingStream& in = sprite->in.emplace(sprite->handed.Stream());
    // The mode and size are taken on trust from the earlier answer: extent keeps its defaults and
    // identified stays false on this path.
    if (how.judged != nullptr) {
        sprite->info = *how.judged;
        return {};
    }
    if (result r = identify_extent(translator, in, name, &sprite->info, &sprite->extent);
        r.what != outcome::ok)
        return r;
    sprite->identified = true;
    // A re-laid sprite keeps its own depth for showing.
    if (sprite->handed.Depth() != 0) sprite->extent.bpp = sprite->handed.Depth();
    const sprite_extent& extent = sprite->extent;
    uint64 needed;
    // A sum that does not fit 64 bits counts as the largest uint64 instead of wrapping to a small
    // one.
    if (!size_sum(&needed, decoding_bytes(extent, how.images), sprite->handed.Bytes(), how.held,
                  how.extra ? how.extra(extent) : 0))
        needed = ~uint64(0);
    return within_budget(extent, needed, budget, name);
}

result translate_prepared(const AddOn& translator, prepared_sprite& sprite, BPositionIO& into,
                          const RecordingStream& out, const std::string& out_name,
                          const std::function<result()>& made)
{
    RecordingStream& in = *sprite.in;
    in.Seek(0, SEEK_SET);
    const status_t status = translator.translate(&in, &sprite.info, nullptr, B_TRANSLATOR_BITMAP, &into);
    if (status == B_NO_TRANSLATOR) return translate_refusal(in, sprite.name);
    if (in.ReadFailed()) return translate_failure(in, sprite.name, out, out_name);
    // Asked before the status is judged, so a fault `into` met itself is told rather than the
    // general failure that came of it.
    if (made)
        if (result r = made(); r.what != outcome::ok) return r;
    if (status != B_OK) return translate_failure(in, sprite.name, out, out_name);
    return {};
}
