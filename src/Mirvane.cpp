// SPDX-License-Identifier: MIT
#include "Mirvane.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include <ByteOrder.h>
#include <CheckedSize.h>
#include <GraphicsDefs.h>
#include <OS.h>
#include <TranslatorAddOn.h>
#include <TranslatorFormats.h>

#include "FileWords.h"
#include "PrefsLoader.h"
#include "SpriteLayout.h"
#include "SpriteRules.h"
#include "SpriteType.h"
#include "VectorWalk.h"
#include "WalkPool.h"

// ---------------------------------------------------------------------------
// Exported descriptions

extern "C" {
const char translatorName[] = "Mirvane";
const char translatorInfo[] = "Mirvane 1.00: reads the first sprite of a RISC OS sprite file as a bitmap";
int32 translatorVersion = 100;

translation_format inputFormats[] = {
    {SPRITE_FORMAT, B_TRANSLATOR_BITMAP, 0.9f, 0.8f, MIRVANE_SPRITE_MIME_TYPE, "RiscOS Sprite"},
    {0, 0, 0, 0, "", ""},
};

translation_format outputFormats[] = {
    {B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.4f, 0.6f, "image/x-be-bitmap", "Be bitmap"},
    {0, 0, 0, 0, "", ""},
};
}

// ---------------------------------------------------------------------------
// Sprite header reader

namespace {

constexpr uint32 word_bytes = FILE_WORD_BYTES;
constexpr uint64 max_output_bytes = BITMAP_MAX_DATA_BYTES;

void expand_64_to_256(rgb_triple* pal)
{
    for (uint32 block = 0; block < 256; block += 64) {
        for (uint32 k = 0; k < 64; ++k) {
            const rgb_triple s = pal[k];
            const uint8 green_top = (block == 64 || block == 192) ? 0x80 : 0;
            const uint8 blue_top = (block == 128 || block == 192) ? 0x80 : 0;
            pal[block + k] = {s.red, uint8((s.green & 0x7F) | green_top), uint8((s.blue & 0x7F) | blue_top)};
        }
    }
}

// Reads the file's palette; what a short read leaves out stays black.
bool read_palette(BPositionIO* stream, sprite_state* s)
{
    const uint32 p = s->palette_bytes;
    unsigned char buffer[SPRITE_MAX_PALETTE_BYTES] = {};
    const ssize_t got = stream->ReadAt(SPRITE_START + SPRITE_PALETTE_OFFSET, buffer, p);
    s->palette_short = got < ssize_t(p);
    if (got > 0)
        swap_data(B_UINT32_TYPE, buffer, size_t(got) / word_bytes * word_bytes, B_SWAP_LENDIAN_TO_HOST);
    const uint32 entries = p / PALETTE_ENTRY_BYTES;
    for (uint32 i = 0; i < entries; ++i) {
        uint32 w;
        std::memcpy(&w, buffer + i * PALETTE_ENTRY_BYTES, sizeof w);
        s->pal[i] = palette_colour_of(w);
    }
    // An 8-bit sprite's palette is widened from 16 or 64 entries, or holds
    // all 256.
    if (palette_broken_rule(s->bpp, p).which != rule::none) return false;
    if (s->bpp != 8) return true;
    switch (entries) {
    case 16:
        expand_16_to_256(s->pal);
        return true;
    case 64:
        expand_64_to_256(s->pal);
        return true;
    default:
        return true; // 256, as they are
    }
}

void set_default_palette(sprite_state* s)
{
    switch (s->bpp) {
    case 1:
        std::memcpy(s->pal, def_pal_1bpp, sizeof def_pal_1bpp);
        break;
    case 2:
        std::memcpy(s->pal, def_pal_2bpp, sizeof def_pal_2bpp);
        break;
    case 4:
        std::memcpy(s->pal, def_pal_4bpp, sizeof def_pal_4bpp);
        break;
    case 8:
        build_default_8bpp(s->pal);
        break;
    default:
        break; // 16 and 32 bits carry their colours in the pixels
    }
}

} // namespace

bool read_header(BPositionIO* stream, spr_hdr* header, sprite_state* state)
{
    if (stream == nullptr || header == nullptr || state == nullptr) return false;
    std::memset(state, 0, sizeof *state);

    const ssize_t got = stream->Read(header, SPRITE_HEADER_SIZE);
    if (got != ssize_t(SPRITE_HEADER_SIZE)) return false;
    // Every field but the name is a word.
    swap_data(B_UINT32_TYPE, header, offsetof(spr_hdr, sprite_name), B_SWAP_LENDIAN_TO_HOST);
    swap_data(B_UINT32_TYPE, &header->width_words, SPRITE_HEADER_SIZE - offsetof(spr_hdr, width_words),
              B_SWAP_LENDIAN_TO_HOST);
    const spr_hdr& h = *header;

    // The header's rules, from the first offset to the output's size: a
    // mask is a second plane of the image's size and depth.
    sprite_measure m;
    const mask_kind mask = h.mask_offset == h.image_offset ? mask_kind::none : mask_kind::image_depth;
    if (header_broken_rule(h, mask, &m).which != rule::none) return false;
    state->bpp = m.bpp;
    state->pword = pixels_per_word(state->bpp);
    state->pmask = pixel_mask_of(state->bpp);
    state->planes = m.planes;
    state->palette_bytes = m.palette_bytes;
    state->plane_bytes = m.plane_bytes;
    state->width = m.width;
    state->height = m.height;

    const uint32 p = state->palette_bytes;
    if (p > 0) return read_palette(stream, state);
    set_default_palette(state);
    return true;
}

// ---------------------------------------------------------------------------
// Pixel conversion

uint32 output_bpp_of(int32 space)
{
    switch (space) {
    case B_RGB32:
    case B_RGBA32:
        return 32;
    case B_RGB16:
        return 16;
    case B_RGB15:
    case B_RGBA15:
        return 15;
    default:
        return 8;
    }
}

uint32 output_bytespp_of(uint32 output_bpp)
{
    return output_bpp == 15 ? 2 : output_bpp / 8;
}

uint32 row_pixels_of(uint32 width, uint32 output_bpp)
{
    switch (output_bpp) {
    case 8:
        return (width + 3) & ~3u;
    case 15:
    case 16:
        return (width + 1) & ~1u;
    default:
        return width;
    }
}

namespace {

encoding encoding_of(int32 space)
{
    switch (space) {
    case B_CMAP8:
        return encoding::cmap8;
    case B_RGB15:
        return encoding::rgb15;
    case B_RGBA15:
        return encoding::rgba15;
    case B_RGB16:
        return encoding::rgb16;
    case B_RGB32:
        return encoding::rgb32;
    case B_RGBA32:
        return encoding::rgba32;
    default:
        return encoding::other;
    }
}

// Calls `f` with the encoding as a compile-time constant, so that each
// caller picks its template once instead of spelling out the seven cases.
template <typename F> auto with_encoding(encoding enc, F&& f)
{
    switch (enc) {
    case encoding::cmap8:
        return f(std::integral_constant<encoding, encoding::cmap8>{});
    case encoding::rgb15:
        return f(std::integral_constant<encoding, encoding::rgb15>{});
    case encoding::rgba15:
        return f(std::integral_constant<encoding, encoding::rgba15>{});
    case encoding::rgb16:
        return f(std::integral_constant<encoding, encoding::rgb16>{});
    case encoding::rgb32:
        return f(std::integral_constant<encoding, encoding::rgb32>{});
    case encoding::rgba32:
        return f(std::integral_constant<encoding, encoding::rgba32>{});
    case encoding::other:
        break;
    }
    return f(std::integral_constant<encoding, encoding::other>{});
}

inline uint32 c15_of(uint32 r, uint32 g, uint32 b)
{
    return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
}

// One colour space's encoding: its pixel size, whether it has a transparent
// value, and how a colour becomes a pixel.
template <encoding E> struct encoder;

template <> struct encoder<encoding::cmap8> {
    static constexpr uint32 bytes = 1;
    static constexpr bool has_alpha = true;
    static constexpr uint32 transparent = B_TRANSPARENT_MAGIC_CMAP8;
    static uint32 pixel(const translation_state& t, uint32 r, uint32 g, uint32 b)
    {
        return t.index_map[c15_of(r, g, b)];
    }
};

template <> struct encoder<encoding::rgb15> {
    static constexpr uint32 bytes = 2;
    static constexpr bool has_alpha = false;
    static uint32 pixel(const translation_state&, uint32 r, uint32 g, uint32 b)
    {
        return c15_of(r, g, b) | 0x8000;
    }
};

template <> struct encoder<encoding::rgba15> {
    static constexpr uint32 bytes = 2;
    static constexpr bool has_alpha = true;
    static constexpr uint32 transparent = B_TRANSPARENT_MAGIC_RGBA15;
    static uint32 pixel(const translation_state&, uint32 r, uint32 g, uint32 b) { return c15_of(r, g, b); }
};

template <> struct encoder<encoding::rgb16> {
    static constexpr uint32 bytes = 2;
    static constexpr bool has_alpha = false;
    static uint32 pixel(const translation_state&, uint32 r, uint32 g, uint32 b)
    {
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    }
};

template <> struct encoder<encoding::rgb32> {
    static constexpr uint32 bytes = 4;
    static constexpr bool has_alpha = false;
    static uint32 pixel(const translation_state&, uint32 r, uint32 g, uint32 b)
    {
        return (r << 16) | (g << 8) | b;
    }
};

template <> struct encoder<encoding::rgba32> {
    static constexpr uint32 bytes = 4;
    static constexpr bool has_alpha = true;
    static constexpr uint32 transparent = B_TRANSPARENT_MAGIC_RGBA32;
    static uint32 pixel(const translation_state&, uint32 r, uint32 g, uint32 b)
    {
        return (r << 16) | (g << 8) | b;
    }
};

// A colour space outside the six: 8-bit pixels, all 0.
template <> struct encoder<encoding::other> {
    static constexpr uint32 bytes = 1;
    static constexpr bool has_alpha = false;
    static uint32 pixel(const translation_state&, uint32, uint32, uint32) { return 0; }
};

// Stores a pixel little-endian in one access, so that the compiler emits a
// single store rather than one per byte.
template <uint32 Bytes> inline void store(unsigned char* out, uint32 v)
{
    if constexpr (Bytes == 1) {
        *out = uint8(v);
    } else if constexpr (Bytes == 2) {
        const uint16 le = B_HOST_TO_LENDIAN_INT16(uint16(v));
        std::memcpy(out, &le, sizeof le);
    } else {
        const uint32 le = B_HOST_TO_LENDIAN_INT32(v);
        std::memcpy(out, &le, sizeof le);
    }
}

template <encoding E> uint32 encode_colour(const translation_state& t, uint32 bpp, uint32 value)
{
    switch (bpp) {
    case 16:
        return encoder<E>::pixel(t, (value & 0x1F) << 3, ((value >> 5) & 0x1F) << 3,
                                 ((value >> 10) & 0x1F) << 3);
    case 32:
        return encoder<E>::pixel(t, value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    default: {
        const rgb_triple c = t.sprite->pal[value & (PALETTE_SIZE - 1)];
        return encoder<E>::pixel(t, c.red, c.green, c.blue);
    }
    }
}

template <encoding E, uint32 Bpp>
inline void write_bitmap(const translation_state& t, unsigned char* out, uint32 value, bool transparent)
{
    using enc = encoder<E>;
    uint32 pixel;
    if constexpr (Bpp <= 8)
        pixel = t.encoded[value & (PALETTE_SIZE - 1)];
    else
        pixel = encode_colour<E>(t, Bpp, value);
    if constexpr (enc::has_alpha) pixel = transparent ? enc::transparent : pixel;
    store<enc::bytes>(out, pixel);
}

template <encoding E> void prepare_encoder(translation_state* t)
{
    uint32 transparent = 0;
    if constexpr (encoder<E>::has_alpha) transparent = encoder<E>::transparent;
    for (uint32 b = 0; b < 4; ++b) t->transparent_bytes[b] = uint8(transparent >> (8 * b));
    if (t->sprite->bpp > 8) return;
    // Only the values the depth can hold are ever looked up.
    const uint32 entries = 1u << t->sprite->bpp;
    for (uint32 i = 0; i < entries; ++i) t->encoded[i] = encode_colour<E>(*t, 8, i);
    // The vector walk's tables: 16 entries byte by byte up to 4 bits (the
    // ones the depth cannot hold 0), every entry as its byte for 8 bits
    // into 8-bit pixels.
    if (t->sprite->bpp <= 4) {
        constexpr uint32 plane_entries = sizeof t->encoded_planes[0];
        for (uint32 i = entries; i < plane_entries; ++i) t->encoded[i] = 0;
        for (uint32 b = 0; b < 4; ++b)
            for (uint32 i = 0; i < plane_entries; ++i)
                t->encoded_planes[b][i] = uint8(t->encoded[i] >> (8 * b));
    } else if constexpr (encoder<E>::bytes == 1) {
        for (uint32 i = 0; i < PALETTE_SIZE; ++i) t->encoded_bytes[i] = uint8(t->encoded[i]);
    }
}

} // namespace

void prepare_translation(translation_state* t, const sprite_state* sprite, int32 out_space)
{
    t->sprite = sprite;
    t->out_space = out_space;
    t->enc = encoding_of(out_space);
    t->output_bpp = output_bpp_of(out_space);
    t->output_bytespp = output_bytespp_of(t->output_bpp);
    t->row_pixels = row_pixels_of(sprite->width, t->output_bpp);
    // The system colour map is made on first use: only 8-bit pixels ask
    // for it, so that a process translating into other spaces never pays.
    t->index_map = t->enc == encoding::cmap8 ? system_colors()->index_map : nullptr;
    with_encoding(t->enc, [t](auto e) { prepare_encoder<decltype(e)::value>(t); });
}

namespace {

template <encoding E>
void write_bitmap_at_depth(const translation_state& t, unsigned char* out, uint32 value, bool transparent)
{
    switch (t.sprite->bpp) {
    case 16:
        write_bitmap<E, 16>(t, out, value, transparent);
        break;
    case 32:
        write_bitmap<E, 32>(t, out, value, transparent);
        break;
    default:
        write_bitmap<E, 8>(t, out, value & t.sprite->pmask, transparent);
        break;
    }
}

} // namespace

void write_bitmap(const translation_state& t, unsigned char* out, unsigned long value, bool transparent)
{
    const uint32 v = uint32(value);
    with_encoding(t.enc, [&](auto e) { write_bitmap_at_depth<decltype(e)::value>(t, out, v, transparent); });
}

// ---------------------------------------------------------------------------
// Bitmap translation

#ifndef MIRVANE_VECTOR_WALK
// Built without the vector path (a big-endian processor): the scalar walk
// does every word.
uint32 vector_walk_words(const translation_state&, uint32, const uint32*, const uint32*, unsigned char*,
                         uint32)
{
    return 0;
}
void enable_vector_walk(bool) {}
bool vector_walk_enabled()
{
    return false;
}
#endif

namespace {

// Emits `count` pixels of one word, the first at bit `shift`.
template <encoding E, uint32 Bpp, bool Masked>
inline unsigned char* emit_word(const translation_state& t, unsigned char* out, uint32 word, uint32 mask_word,
                                uint32 shift, uint32 count)
{
    constexpr uint32 pmask = pixel_mask_of(Bpp);
    constexpr uint32 bytes = encoder<E>::bytes;
    word >>= shift;
    mask_word >>= shift;
    for (uint32 i = 0; i < count; ++i) {
        const bool masked_out = Masked && (mask_word & pmask) == 0;
        write_bitmap<E, Bpp>(t, out, masked_out ? 0 : word & pmask, masked_out);
        out += bytes;
        if constexpr (Bpp < 32) {
            word >>= Bpp;
            mask_word >>= Bpp;
        }
    }
    return out;
}

// A whole middle word: the pixel count is a constant, so the loop unrolls.
template <encoding E, uint32 Bpp, bool Masked>
inline unsigned char* emit_full_word(const translation_state& t, unsigned char* out, uint32 word,
                                     uint32 mask_word)
{
    constexpr uint32 pmask = pixel_mask_of(Bpp), pword = pixels_per_word(Bpp);
    constexpr uint32 bytes = encoder<E>::bytes;
#pragma GCC unroll 32
    for (uint32 i = 0; i < pword; ++i) {
        const uint32 shift = i * Bpp;
        const bool masked_out = Masked && ((mask_word >> shift) & pmask) == 0;
        write_bitmap<E, Bpp>(t, out, masked_out ? 0 : (word >> shift) & pmask, masked_out);
        out += bytes;
    }
    return out;
}

#if defined(__wasm__)
// Whole words of 8-bit pixels without a mask, each pixel looked up by its
// own byte of the image (WebAssembly is little-endian: pixel k of a word is
// its byte k) rather than shifted out of its word, 16 a step: WebAssembly
// has no byte registers to take them from, and the shift and mask cost
// more than a load. Natively the shifts are faster.
// With vectors, four 32-bit pixels are loaded into the lanes of one and
// stored at once, which takes fewer instructions than four stores.
template <encoding E>
inline unsigned char* emit_byte_words(const translation_state& t, unsigned char* out, const uint32* image,
                                      uint32 words)
{
    constexpr uint32 bytes = encoder<E>::bytes;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(image);
    uint32 w = 0;
#if defined(__wasm_simd128__)
    if constexpr (bytes == 4) {
        for (; w + 4 <= words; w += 4, in += 16) {
#pragma GCC unroll 4
            for (uint32 j = 0; j < 16; j += 4, out += 16) {
                v128_t v = wasm_v128_load32_zero(t.encoded + in[j]);
                v = wasm_v128_load32_lane(t.encoded + in[j + 1], v, 1);
                v = wasm_v128_load32_lane(t.encoded + in[j + 2], v, 2);
                v = wasm_v128_load32_lane(t.encoded + in[j + 3], v, 3);
                wasm_v128_store(out, v);
            }
        }
    }
#endif
    for (; w + 4 <= words; w += 4, in += 16) {
#pragma GCC unroll 16
        for (uint32 k = 0; k < 16; ++k, out += bytes) write_bitmap<E, 8>(t, out, in[k], false);
    }
    for (; w < words; ++w, in += 4) {
#pragma GCC unroll 4
        for (uint32 k = 0; k < 4; ++k, out += bytes) write_bitmap<E, 8>(t, out, in[k], false);
    }
    return out;
}
#endif

// Walks `rows` rows, the first at `image`, `mask` and `out`.
template <encoding E, uint32 Bpp, bool Masked>
void walk(const translation_state& t, const spr_hdr& h, const uint32* image, const uint32* mask,
          unsigned char* out, uint32 rows)
{
    constexpr uint32 pword = pixels_per_word(Bpp);
    constexpr uint32 bytes = encoder<E>::bytes;
    // Locals, since the pixel stores may alias anything the compiler would
    // otherwise reload.
    const uint32 first = h.first_bit;
    const uint32 middle_words = h.width_words == 0 ? 0 : h.width_words - 1;
    // A one-word row holds the W pixels from first_bit on; wider rows take
    // the rest of the first word, whole middle words and the last word's
    // pixels up to last_bit.
    const bool one_word = h.width_words == 0;
    const uint32 first_count = one_word ? t.sprite->width : pword - first / Bpp;
    const uint32 last_count = (h.last_bit + 1) / Bpp;
    const uint64 emitted =
        one_word ? first_count : uint64(first_count) + uint64(middle_words) * pword + last_count;
    const uint32 fill = uint32(t.row_pixels - emitted);
    if constexpr (vector_walks(E, Bpp)) {
        // Rows of whole words with nothing to fill are one run of words,
        // and the output one run of pixels: the vector path takes it whole.
        if (!one_word && first == 0 && last_count == pword && fill == 0) {
            uint64 left = uint64(h.width_words + 1) * rows;
            while (left > 0) {
                constexpr uint32 most_words = uint32(1) << 30;
                const uint32 words = uint32(std::min<uint64>(left, most_words));
                uint32 m = vector_walk_words(t, Bpp, image, Masked ? mask : nullptr, out, words);
                image += m;
                if constexpr (Masked) mask += m;
                out += size_t(m) * pword * bytes;
                for (; m < words; ++m)
                    out = emit_full_word<E, Bpp, Masked>(t, out, *image++, Masked ? *mask++ : 0);
                left -= words;
            }
            return;
        }
    }
    for (uint32 row = 0; row < rows; ++row) {
        out = emit_word<E, Bpp, Masked>(t, out, *image++, Masked ? *mask++ : 0, first, first_count);
        if (!one_word) {
            uint32 m = 0;
            if constexpr (vector_walks(E, Bpp)) {
                m = vector_walk_words(t, Bpp, image, Masked ? mask : nullptr, out, middle_words);
                image += m;
                if constexpr (Masked) mask += m;
                out += size_t(m) * pword * bytes;
            }
#if defined(__wasm__)
            if constexpr (Bpp == 8 && !Masked) {
                out = emit_byte_words<E>(t, out, image, middle_words - m);
                image += middle_words - m;
                m = middle_words;
            }
#endif
            for (; m < middle_words; ++m)
                out = emit_full_word<E, Bpp, Masked>(t, out, *image++, Masked ? *mask++ : 0);
            out = emit_word<E, Bpp, Masked>(t, out, *image++, Masked ? *mask++ : 0, 0, last_count);
        }
        for (uint32 i = 0; i < fill; ++i, out += bytes) write_bitmap<E, Bpp>(t, out, 0, false);
    }
}

typedef void (*walk_func)(const translation_state&, const spr_hdr&, const uint32*, const uint32*,
                          unsigned char*, uint32);

template <encoding E> walk_func walk_for_depth(uint32 bpp, bool masked)
{
    switch (bpp) {
    case 1:
        return masked ? walk<E, 1, true> : walk<E, 1, false>;
    case 2:
        return masked ? walk<E, 2, true> : walk<E, 2, false>;
    case 4:
        return masked ? walk<E, 4, true> : walk<E, 4, false>;
    case 8:
        return masked ? walk<E, 8, true> : walk<E, 8, false>;
    case 16:
        return masked ? walk<E, 16, true> : walk<E, 16, false>;
    default:
        return masked ? walk<E, 32, true> : walk<E, 32, false>;
    }
}

// The walk for one translation, chosen once rather than per pixel.
walk_func walk_for(encoding enc, uint32 bpp, bool masked)
{
    return with_encoding(enc, [=](auto e) { return walk_for_depth<decltype(e)::value>(bpp, masked); });
}

// A buffer of whole pages from a kernel area: large buffers come straight
// from the system and go back to it when the call ends.
struct AreaBuffer {
    area_id area = -1;
    unsigned char* data = nullptr;

    AreaBuffer() = default;
    AreaBuffer(const AreaBuffer&) = delete;
    AreaBuffer& operator=(const AreaBuffer&) = delete;
    ~AreaBuffer()
    {
        if (area >= 0) delete_area(area);
    }
    bool Allocate(size_t size)
    {
        void* start = nullptr;
        area =
            create_area("mirvane buffer", &start, B_ANY_ADDRESS, size, B_NO_LOCK, B_READ_AREA | B_WRITE_AREA);
        data = static_cast<unsigned char*>(start);
        return area >= 0;
    }
};

// Reads `words` words at `position` into `into`, in host order.
bool read_words(BPositionIO* source, off_t64 position, uint32* into, uint64 words)
{
    const uint64 bytes = words * word_bytes;
    // The buffer holds them, so they fit in memory's sizes.
    const size_t size = size_t(bytes);
    if (size != bytes || source->ReadAt(position, into, size) != ssize_t(size)) return false;
    swap_data(B_UINT32_TYPE, into, size, B_SWAP_LENDIAN_TO_HOST);
    return true;
}

// True when the stream holds a byte at `position`: a stream too short for
// the sprite's words is found before any buffer is taken for them, so that
// a small file claiming a huge sprite costs no memory.
bool has_byte_at(BPositionIO* source, off_t64 position)
{
    unsigned char byte;
    return source->ReadAt(position, &byte, 1) == 1;
}

// What a band read and a chunk walk of one translation need.
struct sprite_bands {
    walk_func walk;
    const translation_state* t;
    const spr_hdr* h;
    BPositionIO* source;
    uint32* image;
    uint32* mask; // null without a mask
    unsigned char* out;
    uint64 row_words;
    uint64 row_bytes;
};

// Reads rows [first, first + rows) of the image (and mask) into place.
bool read_band(void* data, uint64 first, uint64 rows)
{
    const sprite_bands& b = *static_cast<const sprite_bands*>(data);
    const uint64 word = first * b.row_words, words = rows * b.row_words;
    const off_t64 offset = off_t64(word * word_bytes);
    return read_words(b.source, SPRITE_START + off_t64(b.h->image_offset) + offset, b.image + word, words) &&
           (b.mask == nullptr ||
            read_words(b.source, SPRITE_START + off_t64(b.h->mask_offset) + offset, b.mask + word, words));
}

// Walks rows [first, first + rows), already in place.
void walk_rows(void* data, uint64 first, uint32 rows)
{
    const sprite_bands& b = *static_cast<const sprite_bands*>(data);
    b.walk(*b.t, *b.h, b.image + first * b.row_words,
           b.mask == nullptr ? nullptr : b.mask + first * b.row_words, b.out + first * b.row_bytes, rows);
}

// Fills the image and mask buffers from the stream and walks them into
// `out`, large sprites on helper threads as their bands come in;
// B_NO_TRANSLATOR when the stream cannot give the sprite's words.
status_t read_and_walk(BPositionIO* source, const translation_state& t, const spr_hdr& h, uint32* image,
                       uint32* mask, unsigned char* out)
{
    sprite_bands b = {
        walk_for(t.enc, t.sprite->bpp, mask != nullptr), &t, &h, source, image, mask, out, row_words_of(h),
        uint64(t.row_pixels) * t.output_bytespp};
    const banded_walk job = {
        &b, read_band, walk_rows, t.sprite->height, t.row_pixels, b.row_words * word_bytes};
    return read_and_walk_bands(job) ? B_OK : B_NO_TRANSLATOR;
}

void build_bitmap_header(const translation_state& t, unsigned char* header)
{
    const uint32 row_bytes = t.row_pixels * t.output_bytespp;
    float bounds[4] = {0.0f, 0.0f, float(t.sprite->width - 1), float(t.sprite->height - 1)};
    swap_data(B_RECT_TYPE, bounds, sizeof bounds, B_SWAP_HOST_TO_BENDIAN);
    put_be32(header + offsetof(TranslatorBitmap, magic), B_TRANSLATOR_BITMAP);
    std::memcpy(header + offsetof(TranslatorBitmap, bounds), bounds, sizeof bounds);
    put_be32(header + offsetof(TranslatorBitmap, rowBytes), row_bytes);
    put_be32(header + offsetof(TranslatorBitmap, colors), uint32(t.out_space));
    put_be32(header + offsetof(TranslatorBitmap, dataSize), row_bytes * t.sprite->height);
}

} // namespace

status_t Identify(BPositionIO* source, const translation_format*, BMessage*, translator_info* info,
                  uint32 out_type)
{
    if (out_type != 0 && out_type != B_TRANSLATOR_BITMAP) return B_NO_TRANSLATOR;
    spr_hdr header;
    sprite_state state;
    if (!read_header(source, &header, &state)) return B_NO_TRANSLATOR;
    if (info == nullptr) return B_OK;

    const translation_format& format = inputFormats[0];
    info->type = format.type;
    info->group = format.group;
    info->quality = format.quality;
    info->capability = format.capability;
    std::snprintf(info->name, sizeof info->name, "RiscOSSprite %dx%d %dbpp %s", int(state.width),
                  int(state.height), int(state.bpp), state.planes == 2 ? "(+Mask)" : "");
    std::snprintf(info->MIME, sizeof info->MIME, "%s", format.MIME);
    return B_OK;
}

status_t Translate(BPositionIO* source, const translator_info* info, BMessage*, uint32 out_type,
                   BPositionIO* destination)
{
    if (info == nullptr || info->type != SPRITE_FORMAT) return B_NO_TRANSLATOR;
    if (out_type != 0 && out_type != B_TRANSLATOR_BITMAP) return B_NO_TRANSLATOR;
    if (destination == nullptr) return B_ERROR;

    spr_hdr h;
    sprite_state sprite;
    if (!read_header(source, &h, &sprite) || sprite.palette_short) return B_NO_TRANSLATOR;

    translation_state t;
    prepare_translation(&t, &sprite, prefs.color_space.load(std::memory_order_relaxed));

    const bool masked = sprite.planes == 2;
    const uint64 plane_bytes = sprite.plane_bytes;
    if (!has_byte_at(source, SPRITE_START + off_t64(h.image_offset) + off_t64(plane_bytes) - 1) ||
        (masked && !has_byte_at(source, SPRITE_START + off_t64(h.mask_offset) + off_t64(plane_bytes) - 1)))
        return B_NO_TRANSLATOR;

    uint64 out_size;
    if (!size_product(&out_size, t.row_pixels, t.output_bytespp, sprite.height) ||
        out_size > max_output_bytes)
        return B_NO_TRANSLATOR;
    // Where memory's sizes are 32 bits, a sprite may need more than they
    // can say: it cannot have its buffers.
    const size_t plane_size = size_t(plane_bytes), output_size = size_t(out_size);
    if (plane_size != plane_bytes || output_size != out_size) return B_ERROR;
    AreaBuffer image, mask, output;
    if (!image.Allocate(plane_size) || (masked && !mask.Allocate(plane_size)) ||
        !output.Allocate(output_size))
        return B_ERROR;
    const status_t status =
        read_and_walk(source, t, h, reinterpret_cast<uint32*>(image.data),
                      masked ? reinterpret_cast<uint32*>(mask.data) : nullptr, output.data);
    if (status != B_OK) return status;

    unsigned char header[B_TRANSLATOR_BITMAP_HEADER_SIZE];
    build_bitmap_header(t, header);
    if (destination->Write(header, sizeof header) != ssize_t(sizeof header)) return B_ERROR;
    if (destination->Write(output.data, output_size) != ssize_t(output_size)) return B_ERROR;
    return B_OK;
}
