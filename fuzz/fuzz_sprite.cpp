// Arbitrary bytes as a sprite file: Identify, then Translate in each colour
// space and one unknown, checking what must hold between them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <DataIO.h>
#include <GraphicsDefs.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include "Mirvane.h"
#include "PrefsLoader.h"

namespace {

const int32 spaces[] = {B_CMAP8, B_RGB15, B_RGBA15, B_RGB16, B_RGB32, B_RGBA32, 77};

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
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

// Whether the file holds every byte the accepted sprite needs.
bool data_complete(const uint8_t* data, size_t size)
{
    const uint64_t image_offset = le32(data + 44), mask_offset = le32(data + 48);
    const uint64_t words = (uint64_t(le32(data + 28)) + 1) * (uint64_t(le32(data + 32)) + 1);
    const uint64_t palette_end = image_offset > 44 ? 12 + image_offset : 0;
    uint64_t end = 12 + image_offset + 4 * words;
    if (mask_offset != image_offset) end = std::max(end, 12 + mask_offset + 4 * words);
    return size >= end && size >= palette_end;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    translator_info info;
    BMemoryIO id_stream(data, size);
    const status_t identified = Identify(&id_stream, nullptr, nullptr, &info, B_TRANSLATOR_BITMAP);
    check(identified == B_OK || identified == B_NO_TRANSLATOR, "Identify answers B_OK or B_NO_TRANSLATOR");
    unsigned width = 0, height = 0, bpp = 0;
    if (identified == B_OK)
        check(std::sscanf(info.name, "RiscOSSprite %ux%u %ubpp", &width, &height, &bpp) == 3, "name text");

    const translator_info sprite_info = {SPRITE_FORMAT, 0, B_TRANSLATOR_BITMAP, 0, 0, "", ""};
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
        const auto* p = static_cast<const uint8_t*>(out.Buffer());
        const size_t length = out.BufferLength();
        check(length >= 32, "header written");
        const uint32_t row_bytes = be32(p + 20), data_size = be32(p + 28);
        check(be32(p) == B_TRANSLATOR_BITMAP, "magic");
        check(be_float(p + 4) == 0 && be_float(p + 8) == 0, "bounds start at 0");
        check(be_float(p + 12) == float(width - 1) && be_float(p + 16) == float(height - 1),
              "bounds match W and H");
        check(be32(p + 24) == uint32_t(space), "colour space as stored");
        check(row_bytes % 4 == 0, "rows are whole words");
        check(uint64_t(row_bytes) * height == data_size, "data size is rows times height");
        check(length == 32 + uint64_t(data_size), "output length is 32 plus the data size");
        const uint32_t pixel_bytes = output_bytespp_of(output_bpp_of(space));
        check(row_bytes / pixel_bytes >= width && row_bytes / pixel_bytes < width + 4, "row holds W padded");
    }
    return 0;
}
