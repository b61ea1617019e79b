// SPDX-License-Identifier: MIT
#include "png_picture.h"

#include <cstring>
#include <memory>
#include <new>

#include <spng.h>

namespace {

// Reads PNG bytes held in memory through libspng, either for the size alone or as RGBA pixels with
// palette and pixel density. Both readers start in open_png, which parses the header and turns a
// failure into a result; the context it returns then serves the decoding and the palette and
// density queries. The caller's outputs are written only on success.
constexpr unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr double metres_per_inch = 0.0254;
constexpr uint8 per_metre = 1;

struct SpngContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
typedef std::unique_ptr<spng_ctx, SpngContextDeleter> spng_context;

result png_failure(int code, const std::string& name)
{
    if (code == SPNG_EMEM) return fail(outcome::no_memory, name);
    return fail(outcome::unreadable, name,
                std::string("not a PNG image that can be read: ") + spng_strerror(code));
}

// A decoder over the bytes with the header read; null with `r` set when
// the header cannot be read.
spng_context open_png(const unsigned char* data, size_t size, const std::string& name, spng_ihdr* ihdr,
                      result* r)
{
    spng_context ctx(spng_ctx_new(0));
    if (!ctx) {
        *r = fail(outcome::no_memory, name);
        return nullptr;
    }
    // The context reads from `data` without copying it, so the bytes must outlive the context.
    int code = spng_set_png_buffer(ctx.get(), data, size);
    if (code == 0) code = spng_get_ihdr(ctx.get(), ihdr);
    if (code != 0) {
        *r = png_failure(code, name);
        return nullptr;
    }
    return ctx;
}

} // namespace

bool is_png(const unsigned char* data, size_t size)
{
    // The size is tested first, so that memcmp never runs past a shorter input.
    return size >= sizeof png_signature && std::memcmp(data, png_signature, sizeof png_signature) == 0;
}

result png_size(const unsigned char* data, size_t size, const std::string& name, uint32* width,
                uint32* height)
{
    spng_ihdr ihdr;
    result r;
    if (!open_png(data, size, name, &ihdr, &r)) return r;
    *width = ihdr.width;
    *height = ihdr.height;
    return {};
}

result read_png_picture(const unsigned char* data, size_t size, const std::string& name, picture* out)
{
    spng_ihdr ihdr;
    result r;
    spng_context ctx = open_png(data, size, name, &ihdr, &r);
    if (!ctx) return r;
    size_t bytes = 0;
    if (const int code = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &bytes))
        return png_failure(code, name);
    picture p;
    try {
        p.image.pixels.resize(bytes);
    } catch (const std::bad_alloc&) {
        return fail(outcome::no_memory, name);
    }
    // SPNG_DECODE_TRNS brings the tRNS chunk's transparency into the alpha bytes; without it those
    // pixels would come out opaque.
    if (const int code =
            spng_decode_image(ctx.get(), p.image.pixels.data(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
        return png_failure(code, name);
    p.image.width = ihdr.width;
    p.image.height = ihdr.height;
    spng_plte plte;
    // A truecolour PNG may carry a palette too, as a mere suggestion, so only an indexed one's is
    // kept. Red goes in the low byte: red 255, green 128, blue 0 gives 0x0080FF.
    if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED && spng_get_plte(ctx.get(), &plte) == 0) {
        try {
            for (uint32 k = 0; k < plte.n_entries; ++k)
                p.palette.push_back(uint32(plte.entries[k].red) | uint32(plte.entries[k].green) << 8 |
                                    uint32(plte.entries[k].blue) << 16);
        } catch (const std::bad_alloc&) {
            return fail(outcome::no_memory, name);
        }
    }
    spng_phys phys;
    // A missing chunk or a zero density is no failure: the picture keeps its default densities.
    if (spng_get_phys(ctx.get(), &phys) == 0 && phys.ppu_x > 0 && phys.ppu_y > 0) {
        p.per_inch = phys.unit_specifier == per_metre;
        // 2835 pixels a metre become about 72 an inch; without a unit the numbers stay as stored
        // and give only a ratio.
        const double scale = p.per_inch ? metres_per_inch : 1;
        p.x_density = phys.ppu_x * scale;
        p.y_density = phys.ppu_y * scale;
    }
    *out = std::move(p);
    return {};
}
