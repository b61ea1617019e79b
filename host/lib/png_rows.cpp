// SPDX-License-Identifier: MIT
#include "png_rows.h"

#include <TranslatorFormats.h>

#include "decode.h"
#include "handed_sprite.h"
#include "recording_stream.h"

// Has the add-on decode a sprite and passes the resulting PNG bytes to `sink`. HandedSprite
// prepares the stream the add-on reads and the alpha kept apart from it, and PngStream sits as the
// destination, encoding what is written. Finish runs only once the translation has succeeded.
result translate_png(const AddOn& translator, BPositionIO& source, const std::string& name, uint64 budget,
                     const png_sink& sink)
{
    // The add-on's one bitmap beside what the host hands it.
    HandedSprite handed;
    if (result r = handed.Make(source, name, true, budget, 1); r.what != outcome::ok) return r;
    RecordingStream in(handed.Stream());
    translator_info info;
    sprite_extent extent;
    if (result r = identify_extent(translator, in, name, &info, &extent); r.what != outcome::ok) return r;
    bool refused = false;
    const png_sink counted = [&](const void* bytes, size_t size) {
        refused = !sink(bytes, size);
        return !refused;
    };
    PngStream png(counted, extent.shape);
    png.SetAlpha(&handed.Alpha());
    RecordingStream destination(png);
    // Identification was given this same stream and may have moved its position, so decoding
    // starts again from the beginning.
    in.Seek(0, SEEK_SET);
    const status_t status = translator.translate(&in, &info, nullptr, B_TRANSLATOR_BITMAP, &destination);
    if (status == B_NO_TRANSLATOR) return translate_refusal(in, name);
    // Asked before the encoder's failure and the add-on's status, since a sink that declines could
    // otherwise be reported as either.
    if (refused) return fail(outcome::no_memory, name);
    if (in.ReadFailed()) return translate_failure(in, name, destination, "the image in memory");
    if (png.Failure() != outcome::ok) return fail(png.Failure(), name, png.Error());
    if (status != B_OK) return translate_failure(in, name, destination, "the image in memory");
    std::string error;
    if (!png.Finish(&error)) return fail(png.Failure(), name, error);
    return {};
}
