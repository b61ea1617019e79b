// SPDX-License-Identifier: MIT
#include "bitmap_png.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <spng.h>

#include <GraphicsDefs.h>
#include <TranslatorFormats.h>

namespace {

// Sprites are small and flat: the fastest zlib level with no row filters
// costs little size on them and keeps encoding near the speed of the
// translation itself.
constexpr int png_compression_level = 1;
constexpr int png_filters = SPNG_FILTER_CHOICE_NONE;
constexpr int png_min_window_bits = 9, png_max_window_bits = 15;

// Turns one stored row into PNG samples: RGBA, or RGB for the spaces
// without transparency; CMAP8 rows need no change.
void convert_row(uint32 space, const unsigned char* in, uint32 width, uint32 channels, unsigned char* out)
{
    row_to_rgba(space, in, width, out);
    if (channels == 4) return;
    for (uint32 x = 0; x < width; ++x) std::memmove(out + x * 3, out + x * 4, 3);
}

struct SpngContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

int write_to_sink(spng_ctx*, void* user, void* data, size_t length)
{
    const png_sink& sink = *static_cast<const png_sink*>(user);
    return sink(data, length) ? 0 : SPNG_IO_ERROR;
}

// A pHYs chunk for pixels that are not square; nothing for square ones.
int set_physical_size(spng_ctx* c, const pixel_shape& shape)
{
    spng_phys phys = {0, 0, 1}; // a metre
    if (!physical_size_of(shape, &phys.ppu_x, &phys.ppu_y)) return 0;
    return spng_set_phys(c, &phys);
}

} // namespace

struct PngStream::encoder {
    std::unique_ptr<spng_ctx, SpngContextDeleter> ctx;
    uint32 channels = 0;
};

PngStream::PngStream(png_sink sink, const pixel_shape& shape) : fSink(std::move(sink)), fShape(shape) {}

PngStream::~PngStream() = default;

bool PngStream::Failed(int code)
{
    if (code == 0) return false;
    // Memory is the one failure whose words the diagnosis gives.
    if (code == SPNG_EMEM)
        Fail(outcome::no_memory, {});
    else
        Fail(outcome::unsupported, std::string("PNG encoding failed: ") + spng_strerror(code));
    return true;
}

// Set up at the first whole row, not at the header: the encoder's buffers
// follow the image's width, which a short stream may claim to be anything.
bool PngStream::Start()
{
    const bitmap_header& h = Header();
    fEncoder = std::make_unique<encoder>();
    fEncoder->ctx.reset(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_ctx* c = fEncoder->ctx.get();
    if (c == nullptr) return Fail(outcome::no_memory, {});
    if (Failed(spng_set_png_stream(c, write_to_sink, const_cast<png_sink*>(&fSink)))) return false;

    uint8 color_type;
    fAlphaUsed = fAlpha != nullptr && !fAlpha->empty() && space_has_transparency(h.space) &&
                 fAlpha->size() == size_t(h.width) * h.height;
    switch (fAlphaUsed ? uint32(B_RGBA32) : h.space) {
    case B_CMAP8:
        color_type = SPNG_COLOR_TYPE_INDEXED, fEncoder->channels = 1;
        break;
    case B_RGBA15:
    case B_RGBA32:
        color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, fEncoder->channels = 4;
        break;
    default:
        color_type = SPNG_COLOR_TYPE_TRUECOLOR, fEncoder->channels = 3;
        break;
    }
    spng_ihdr ihdr = {h.width, h.height, 8, color_type, 0, 0, 0};
    if (Failed(spng_set_ihdr(c, &ihdr)) || Failed(set_physical_size(c, fShape))) return false;
    if (color_type == SPNG_COLOR_TYPE_INDEXED) {
        const color_map* map = system_colors();
        spng_plte plte{};
        spng_trns trns{};
        plte.n_entries = trns.n_type3_entries = B_COLOR_MAP_SIZE;
        for (int i = 0; i < B_COLOR_MAP_SIZE; ++i) {
            const rgb_color col = map->color_list[i];
            plte.entries[i] = {col.red, col.green, col.blue, 255};
            trns.type3_alpha[i] = i == B_TRANSPARENT_MAGIC_CMAP8 ? 0 : 255;
        }
        if (Failed(spng_set_plte(c, &plte)) || Failed(spng_set_trns(c, &trns))) return false;
    }
    spng_set_option(c, SPNG_IMG_COMPRESSION_LEVEL, png_compression_level);
    spng_set_option(c, SPNG_FILTER_CHOICE, png_filters);
    // A window no larger than the image data: small icons then need a few
    // KiB of compressor state rather than the full 256 KiB.
    const uint64 filtered = uint64(h.height) * (1 + uint64(h.width) * fEncoder->channels);
    int window_bits = png_min_window_bits;
    while (window_bits < png_max_window_bits && (uint64(1) << window_bits) < filtered) ++window_bits;
    spng_set_option(c, SPNG_IMG_WINDOW_BITS, window_bits);
    if (Failed(
            spng_encode_image(c, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE)))
        return false;
    if (color_type != SPNG_COLOR_TYPE_INDEXED) fConverted.resize(size_t(h.width) * 4);
    return true;
}

bool PngStream::Row(uint32 y, const unsigned char* row)
{
    const bitmap_header& h = Header();
    if (!fEncoder && !Start()) return false;
    const unsigned char* samples = row;
    if (fEncoder->channels != 1) {
        convert_row(h.space, row, h.width, fEncoder->channels, fConverted.data());
        samples = fConverted.data();
    }
    if (fAlphaUsed) {
        const uint8* alpha = fAlpha->data() + size_t(y) * h.width;
        for (uint32 x = 0; x < h.width; ++x) fConverted[size_t(x) * 4 + 3] = alpha[x];
    }
    const int code = spng_encode_row(fEncoder->ctx.get(), samples, size_t(h.width) * fEncoder->channels);
    if (code == SPNG_EOI) return y + 1 == h.height || Fail(outcome::unsupported, "PNG encoding ended early");
    return !Failed(code);
}

result write_png(const unsigned char* data, size_t size, const png_sink& sink)
{
    PngStream stream(sink);
    stream.Write(data, size);
    return stream.Finish();
}

result write_rgba_png(const rgba_bitmap& image, const png_sink& sink, const pixel_shape& shape)
{
    std::unique_ptr<spng_ctx, SpngContextDeleter> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_ctx* c = ctx.get();
    if (c == nullptr) return unnamed(outcome::no_memory, no_memory_text);
    spng_ihdr ihdr = {image.width, image.height, 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 0, 0, 0};
    int code = spng_set_png_stream(c, write_to_sink, const_cast<png_sink*>(&sink));
    if (code == 0) code = spng_set_ihdr(c, &ihdr);
    if (code == 0) code = set_physical_size(c, shape);
    if (code == 0) {
        spng_set_option(c, SPNG_IMG_COMPRESSION_LEVEL, png_compression_level);
        spng_set_option(c, SPNG_FILTER_CHOICE, png_filters);
        code = spng_encode_image(c, image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                                 SPNG_ENCODE_FINALIZE);
    }
    if (code == 0) return {};
    if (code == SPNG_EMEM) return unnamed(outcome::no_memory, no_memory_text);
    return unnamed(outcome::unsupported, std::string("PNG encoding failed: ") + spng_strerror(code));
}
