// SPDX-License-Identifier: MIT
#include "decode.h"

#include <cstdio>

#include <TranslatorFormats.h>

#include "recording_stream.h"

namespace {

// Rewinds first, so the answer does not depend on where earlier reads left the stream.
// decode_to_rgba and sprite_size both start here, and neither uses `info` unless this returns
// B_OK.
status_t identify(const AddOn& translator, RecordingStream& in, translator_info* info)
{
    in.Seek(0, SEEK_SET);
    return translator.identify(&in, nullptr, nullptr, info, B_TRANSLATOR_BITMAP);
}

} // namespace

result decode_to_rgba(const AddOn& translator, BPositionIO& source, const std::string& name, rgba_bitmap* out)
{
    RecordingStream in(source);
    translator_info info;
    if (identify(translator, in, &info) != B_OK) return identify_refusal(in, name);
    BMallocIO bitmap;
    RecordingStream destination(bitmap);
    // Identifying may have moved the position; the translator has to meet the sprite from its
    // first byte again.
    in.Seek(0, SEEK_SET);
    const status_t status = translator.translate(&in, &info, nullptr, B_TRANSLATOR_BITMAP, &destination);
    // This one status is reported as a refusal of the input; other failures are explained from
    // what `destination` recorded.
    if (status == B_NO_TRANSLATOR) return translate_refusal(in, name);
    if (status != B_OK) return translate_failure(destination, "the image in memory", name);
    std::string error;
    if (!bitmap_to_rgba(static_cast<const unsigned char*>(bitmap.Buffer()), bitmap.BufferLength(), out,
                        &error))
        return fail(error == "out of memory" ? outcome::no_memory : outcome::unsupported, name, error);
    return {};
}

// Writes `width` and `height` only on success; a refusal leaves both as they were.
result sprite_size(const AddOn& translator, BPositionIO& source, const std::string& name, uint32* width,
                   uint32* height)
{
    RecordingStream in(source);
    translator_info info;
    if (identify(translator, in, &info) != B_OK) return identify_refusal(in, name);
    // The add-on names the sprite "RiscOSSprite WxH ...".
    unsigned w = 0, h = 0;
    // Both numbers must be read: "RiscOSSprite 34x17 ..." gives w = 34 and h = 17, while a name
    // with another prefix counts as not_sprite.
    if (std::sscanf(info.name, "RiscOSSprite %ux%u", &w, &h) != 2)
        return fail(outcome::not_sprite, name, info.name);
    *width = w;
    *height = h;
    return {};
}
