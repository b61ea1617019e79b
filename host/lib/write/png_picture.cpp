// SPDX-License-Identifier: MIT
#include "png_picture.h"

#include <cstring>
#include <memory>
#include <new>

#include <spng.h>

namespace {

// Recognises PNG bytes, reads a picture's size from its header and hands its pixels out as 8-bit
// RGBA rows. Both the size and the rows start at open_png, which gives back a decoder that has its
// header read. read_png_rows settles size, palette and pixel density at once, then leaves two
// closures, `rewind` and `next`, that share one decoder, buffer and row counter. `rewind` must
// succeed before the first `next`, as it makes the decoder and the buffer that `next` uses.
constexpr unsigned char png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr double metres_per_inch = 0.0254;
constexpr uint8 per_metre = 1;
constexpr uint64 rgba_bytes = 4;

struct SpngContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
typedef std::unique_ptr<spng_ctx, SpngContextDeleter> spng_context;

// Lack of memory is kept apart from bad data, so that a sound image is not called unreadable;
// other codes carry spng's own text.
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
    // The decoder reads `data` in place, so the bytes must stay valid as long as the context does.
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
    // The size is tested first, so fewer than 8 bytes answer false without being read.
    return size >= sizeof png_signature && std::memcmp(data, png_signature, sizeof png_signature) == 0;
}

result png_size(const unsigned char* data, size_t size, const std::string& name, uint32* width,
                uint32* height)
{
    spng_ihdr ihdr;
    result r;
    // On failure `*width` and `*height` are left as they were.
    if (!open_png(data, size, name, &ihdr, &r)) return r;
    *width = ihdr.width;
    *height = ihdr.height;
    return {};
}

result read_png_rows(const unsigned char* data, size_t size, const std::string& name, picture_rows* out)
{
    spng_ihdr ihdr;
    result r;
    spng_context ctx = open_png(data, size, name, &ihdr, &r);
    if (!ctx) return r;
    picture_rows rows;
    rows.about.image.width = ihdr.width;
    rows.about.image.height = ihdr.height;
    spng_plte plte;
    if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED && spng_get_plte(ctx.get(), &plte) == 0) {
        try {
            // Red goes in the lowest byte: 0x12, 0x34, 0x56 become 0x563412, the order in which
            // the sprite maker takes colours apart.
            for (uint32 k = 0; k < plte.n_entries; ++k)
                rows.about.palette.push_back(uint32(plte.entries[k].red) |
                                             uint32(plte.entries[k].green) << 8 |
                                             uint32(plte.entries[k].blue) << 16);
        } catch (const std::bad_alloc&) {
            return fail(outcome::no_memory, name);
        }
    }
    spng_phys phys;
    if (spng_get_phys(ctx.get(), &phys) == 0 && phys.ppu_x > 0 && phys.ppu_y > 0) {
        rows.about.per_inch = phys.unit_specifier == per_metre;
        // Without a unit the two numbers give only a ratio, so they are kept as they are. Per
        // metre they become per inch: 2835 x 0.0254 is about 72.
        const double scale = rows.about.per_inch ? metres_per_inch : 1;
        rows.about.x_density = phys.ppu_x * scale;
        rows.about.y_density = phys.ppu_y * scale;
    }
    const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    const uint64 row_bytes = uint64(ihdr.width) * rgba_bytes;
    rows.held = interlaced ? row_bytes * ihdr.height : row_bytes;

    // What the rows share: the decoder, read afresh at each rewind, and
    // the row or the whole interlaced image it decodes into.
    struct reading {
        spng_context ctx;
        std::vector<uint8> pixels;
        uint32 next = 0;
    };
    // Shared, because both closures need the same position and a std::function must be copyable,
    // which the unique_ptr inside is not.
    auto state = std::make_shared<reading>();
    const uint32 height = ihdr.height;
    rows.rewind = [=]() -> result {
        state->next = 0;
        // An interlaced image stays decoded, so a later rewind only resets the counter.
        if (interlaced && !state->pixels.empty()) return {};
        spng_ihdr again;
        result failed;
        state->ctx = open_png(data, size, name, &again, &failed);
        if (!state->ctx) return failed;
        // Tested in 64 bits before the cast below, which could cut the size short where size_t has
        // 32.
        if (row_bytes * (interlaced ? height : 1) > SIZE_MAX) return fail(outcome::no_memory, name);
        try {
            state->pixels.assign(size_t(row_bytes) * (interlaced ? height : 1), 0);
        } catch (const std::bad_alloc&) {
            return fail(outcome::no_memory, name);
        }
        const int code = interlaced
                             ? spng_decode_image(state->ctx.get(), state->pixels.data(), state->pixels.size(),
                                                 SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)
                             : spng_decode_image(state->ctx.get(), nullptr, 0, SPNG_FMT_RGBA8,
                                                 SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
        if (code != 0) {
            // A filled buffer is what tells the next rewind that an interlaced image is decoded,
            // so a failed decode must leave it empty.
            std::vector<uint8>().swap(state->pixels);
            return png_failure(code, name);
        }
        if (interlaced) state->ctx.reset();
        return {};
    };
    rows.next = [=](const uint8** row) -> result {
        if (state->next >= height)
            return fail(outcome::unreadable, name, "not a PNG image that can be read: no more rows");
        if (interlaced) {
            *row = state->pixels.data() + size_t(state->next) * size_t(row_bytes);
        } else {
            // Each call overwrites the same buffer, so a row is good only until the next one is
            // asked for.
            const int code = spng_decode_row(state->ctx.get(), state->pixels.data(), state->pixels.size());
            // The last row comes with the end of the image.
            if (code != 0 && !(code == SPNG_EOI && state->next + 1 == height)) return png_failure(code, name);
            *row = state->pixels.data();
        }
        ++state->next;
        return {};
    };
    *out = std::move(rows);
    return {};
}
