// SPDX-License-Identifier: MIT
#include "rgba_rows.h"

#include "prepared_sprite.h"
#include "recording_stream.h"

result translate_rows(const AddOn& translator, prepared_sprite& sprite, const rgba_rows& rows)
{
    RgbaRowStream sink(rows, &sprite.handed.Alpha());
    RecordingStream destination(sink);
    // Only what the sink refused is told here: rows cut short by an add-on
    // that failed on its own (its buffers not had) are its failure.
    if (result r = translate_prepared(translator, sprite, destination, destination, "the image in memory",
                                      [&] {
                                          if (!destination.WriteFailed()) return result{};
                                          return named(sink.Finish(), sprite.name);
                                      });
        r.what != outcome::ok)
        return r;
    return named(sink.Finish(), sprite.name);
}

result translate_rows(const AddOn& translator, BPositionIO& source, const std::string& name, uint64 budget,
                      const rgba_rows& rows, const translator_info* judged, uint32 images)
{
    // The add-on's one bitmap and the caller's own images beside what the
    // host hands it.
    prepared_sprite sprite;
    handing how;
    how.judged = judged;
    how.images = images;
    if (result r = prepare_sprite(translator, source, name, budget, how, &sprite); r.what != outcome::ok)
        return r;
    return translate_rows(translator, sprite, rows);
}
