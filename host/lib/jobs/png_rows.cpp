// SPDX-License-Identifier: MIT
#include "png_rows.h"

#include "prepared_sprite.h"

// Prepares the first sprite, lets the add-on translate it into a PngStream and passes the encoded
// bytes to the caller's sink, remembering a refusal by the sink so that it can be told from an
// encoder failure.
result translate_png(const AddOn& translator, BPositionIO& source, const std::string& name, uint64 budget,
                     const png_sink& sink)
{
    // The add-on's one bitmap beside what the host hands it: rows are
    // encoded as they come.
    prepared_sprite sprite;
    if (result r = prepare_sprite(translator, source, name, budget, handing{}, &sprite);
        r.what != outcome::ok)
        return r;
    bool refused = false;
    const png_sink counted = [&](const void* bytes, size_t size) {
        refused = !sink(bytes, size);
        return !refused;
    };
    PngStream png(counted, sprite.extent.shape);
    png.SetAlpha(&sprite.handed.Alpha());
    RecordingStream destination(png);
    if (result r = translate_prepared(translator, sprite, destination, destination, "the image in memory",
                                      [&] {
                                          // Either failure reaches the add-on as a write that
                                          // failed; the flag picks the reason.
                                          if (refused) return fail(outcome::no_memory, name);
                                          return fail(png.Failure(), name, png.Error());
                                      });
        r.what != outcome::ok)
        return r;
    // Finish has the last word, even after a translation that succeeded.
    return named(png.Finish(), name);
}
