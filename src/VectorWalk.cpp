// SPDX-License-Identifier: MIT
// Compiled once for each instruction set Highway targets; the dispatch at the
// end picks the best the processor has. The image's bytes are read in file
// order, which is host order only on little-endian processors: elsewhere the
// build leaves this file out and the scalar walk does everything.
// Scalable vectors (SVE, RVV) cannot be held in arrays or records, as the
// walk's tables are; those processors take their fixed-width unit (NEON)
// or the scalar walk.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128 | HWY_RVV)
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VectorWalk.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include <GraphicsDefs.h>

#include "VectorWalk.h"

#ifndef MIRVANE_VECTOR_WALK_ONCE
#define MIRVANE_VECTOR_WALK_ONCE
namespace {

// For 1-bit pixels: which input byte each of 16 output lanes takes (two
// bytes of 8 pixels per vector), and which bit of it.
alignas(16) const uint8 one_bit_bytes[8][16] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1},
    {2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3},
    {4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5},
    {6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7},
    {8, 8, 8, 8, 8, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9},
    {10, 10, 10, 10, 10, 10, 10, 10, 11, 11, 11, 11, 11, 11, 11, 11},
    {12, 12, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13},
    {14, 14, 14, 14, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15, 15, 15},
};
alignas(16) const uint8 one_bit_bits[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};

// Words per step: 16 bytes of image.
constexpr uint32 step_words = 4;
constexpr uint32 step_bytes = 16;

} // namespace
#endif

HWY_BEFORE_NAMESPACE();
namespace mirvane_vector {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Without a vector unit (or emulating one) the scalar walk is faster.
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128

// 128-bit vectors on every target: their lane order within a vector is the
// byte order of the image, which wider vectors' per-block interleaves are not.
using D8 = hn::FixedTag<uint8_t, 16>;
using D16 = hn::FixedTag<uint16_t, 8>;
using D32 = hn::FixedTag<uint32_t, 4>;
using V8 = hn::Vec<D8>;
using M8 = hn::Mask<D8>;

// The encoded palette's bytes, one 16-entry table per output byte, and the
// transparent value's bytes. (Plain arrays: a record of vectors would have
// constructors built for no particular processor.)
typedef V8 byte_tables[4];

// Writes 16 pixels whose palette indices are `index` (masked out where
// `masked`), each `Bytes` bytes little-endian; returns the end.
template <uint32 Bytes, bool Masked, bool Alpha>
HWY_INLINE unsigned char* emit16(const byte_tables& plane, const byte_tables& transparent, V8 index,
                                 M8 masked, unsigned char* out)
{
    const D8 d8;
    const D16 d16;
    if constexpr (Masked && !Alpha) index = hn::IfThenZeroElse(masked, index);
    V8 b[Bytes];
    for (uint32 i = 0; i < Bytes; ++i) {
        b[i] = hn::TableLookupBytes(plane[i], index);
        if constexpr (Masked && Alpha) b[i] = hn::IfThenElse(masked, transparent[i], b[i]);
    }
    if constexpr (Bytes == 1) {
        hn::StoreU(b[0], d8, out);
    } else if constexpr (Bytes == 2) {
        hn::StoreU(hn::InterleaveLower(d8, b[0], b[1]), d8, out);
        hn::StoreU(hn::InterleaveUpper(d8, b[0], b[1]), d8, out + 16);
    } else {
        const auto low01 = hn::BitCast(d16, hn::InterleaveLower(d8, b[0], b[1]));
        const auto low23 = hn::BitCast(d16, hn::InterleaveLower(d8, b[2], b[3]));
        const auto high01 = hn::BitCast(d16, hn::InterleaveUpper(d8, b[0], b[1]));
        const auto high23 = hn::BitCast(d16, hn::InterleaveUpper(d8, b[2], b[3]));
        hn::StoreU(hn::BitCast(d8, hn::InterleaveLower(d16, low01, low23)), d8, out);
        hn::StoreU(hn::BitCast(d8, hn::InterleaveUpper(d16, low01, low23)), d8, out + 16);
        hn::StoreU(hn::BitCast(d8, hn::InterleaveLower(d16, high01, high23)), d8, out + 32);
        hn::StoreU(hn::BitCast(d8, hn::InterleaveUpper(d16, high01, high23)), d8, out + 48);
    }
    return out + 16 * Bytes;
}

// Splits 16 bytes of Bpp-bit pixels into 16-pixel vectors of one byte each,
// in pixel order: 2 of them for 4 bits, 4 for 2 bits, 8 for 1 bit.
template <uint32 Bpp> HWY_INLINE void unpack(V8 v, V8* pixels)
{
    const D8 d8;
    const D16 d16;
    if constexpr (Bpp == 4) {
        const V8 low = hn::And(v, hn::Set(d8, 0x0F));
        const V8 high = hn::ShiftRight<4>(v);
        pixels[0] = hn::InterleaveLower(d8, low, high);
        pixels[1] = hn::InterleaveUpper(d8, low, high);
    } else if constexpr (Bpp == 2) {
        const V8 three = hn::Set(d8, 3);
        const V8 p0 = hn::And(v, three), p1 = hn::And(hn::ShiftRight<2>(v), three);
        const V8 p2 = hn::And(hn::ShiftRight<4>(v), three), p3 = hn::ShiftRight<6>(v);
        const auto low01 = hn::BitCast(d16, hn::InterleaveLower(d8, p0, p1));
        const auto low23 = hn::BitCast(d16, hn::InterleaveLower(d8, p2, p3));
        const auto high01 = hn::BitCast(d16, hn::InterleaveUpper(d8, p0, p1));
        const auto high23 = hn::BitCast(d16, hn::InterleaveUpper(d8, p2, p3));
        pixels[0] = hn::BitCast(d8, hn::InterleaveLower(d16, low01, low23));
        pixels[1] = hn::BitCast(d8, hn::InterleaveUpper(d16, low01, low23));
        pixels[2] = hn::BitCast(d8, hn::InterleaveLower(d16, high01, high23));
        pixels[3] = hn::BitCast(d8, hn::InterleaveUpper(d16, high01, high23));
    } else {
        const V8 bits = hn::Load(d8, one_bit_bits);
        const V8 one = hn::Set(d8, 1);
        for (uint32 k = 0; k < 8; ++k) {
            const V8 spread = hn::TableLookupBytes(v, hn::Load(d8, one_bit_bytes[k]));
            pixels[k] = hn::IfThenElseZero(hn::TestBit(spread, bits), one);
        }
    }
}

template <uint32 Bpp, uint32 Bytes, bool Masked, bool Alpha>
uint32 walk_palette(const byte_tables& plane, const byte_tables& transparent, const uint32* image,
                    const uint32* mask, unsigned char* out, uint32 words)
{
    const D8 d8;
    constexpr uint32 vectors = 8 / Bpp;
    uint32 done = 0;
    for (; done + step_words <= words; done += step_words) {
        V8 pixels[vectors], mask_pixels[vectors];
        unpack<Bpp>(hn::LoadU(d8, reinterpret_cast<const uint8_t*>(image + done)), pixels);
        if constexpr (Masked)
            unpack<Bpp>(hn::LoadU(d8, reinterpret_cast<const uint8_t*>(mask + done)), mask_pixels);
        for (uint32 k = 0; k < vectors; ++k) {
            const M8 masked = Masked ? hn::Eq(mask_pixels[k], hn::Zero(d8)) : hn::MaskFromVec(hn::Zero(d8));
            out = emit16<Bytes, Masked, Alpha>(plane, transparent, pixels[k], masked, out);
        }
    }
    return done;
}

// 16- and 32-bit pixels: the colour's fields moved with shifts and masks.
template <encoding E> constexpr bool four_byte_pixels = E == encoding::rgb32 || E == encoding::rgba32;

template <encoding E, bool Masked>
uint32 walk_16(const uint32* image, const uint32* mask, unsigned char* out, uint32 words)
{
    const D16 d16;
    const D8 d8;
    const auto five = hn::Set(d16, 0x1F);
    uint32 done = 0;
    for (; done + step_words <= words;
         done += step_words, out += step_bytes * (four_byte_pixels<E> ? 2 : 1)) {
        auto v = hn::LoadU(d16, reinterpret_cast<const uint16_t*>(image + done));
        auto masked = hn::MaskFromVec(hn::Zero(d16));
        if constexpr (Masked) {
            masked = hn::Eq(hn::LoadU(d16, reinterpret_cast<const uint16_t*>(mask + done)), hn::Zero(d16));
            if constexpr (!encoding_has_alpha(E)) v = hn::IfThenZeroElse(masked, v);
        }
        const auto r5 = hn::And(v, five), g5 = hn::And(hn::ShiftRight<5>(v), five),
                   b5 = hn::And(hn::ShiftRight<10>(v), five);
        if constexpr (four_byte_pixels<E>) {
            // Each pixel as two halves: green and blue, then red.
            auto low = hn::Or(hn::ShiftLeft<11>(g5), hn::ShiftLeft<3>(b5));
            auto high = hn::ShiftLeft<3>(r5);
            if constexpr (Masked && encoding_has_alpha(E)) {
                low =
                    hn::IfThenElse(masked, hn::Set(d16, uint16_t(B_TRANSPARENT_MAGIC_RGBA32 & 0xFFFF)), low);
                high = hn::IfThenElse(masked, hn::Set(d16, uint16_t(B_TRANSPARENT_MAGIC_RGBA32 >> 16)), high);
            }
            hn::StoreU(hn::BitCast(d8, hn::InterleaveLower(d16, low, high)), d8, out);
            hn::StoreU(hn::BitCast(d8, hn::InterleaveUpper(d16, low, high)), d8, out + 16);
        } else {
            hn::Vec<D16> pixel;
            if constexpr (E == encoding::rgb16)
                pixel = hn::Or(hn::Or(hn::ShiftLeft<11>(r5), hn::ShiftLeft<6>(g5)), b5);
            else
                pixel = hn::Or(hn::Or(hn::ShiftLeft<10>(r5), hn::ShiftLeft<5>(g5)), b5);
            if constexpr (E == encoding::rgb15) pixel = hn::Or(pixel, hn::Set(d16, 0x8000));
            if constexpr (Masked && encoding_has_alpha(E))
                pixel = hn::IfThenElse(masked, hn::Set(d16, B_TRANSPARENT_MAGIC_RGBA15), pixel);
            hn::StoreU(hn::BitCast(d8, pixel), d8, out);
        }
    }
    return done;
}

template <encoding E, bool Masked>
uint32 walk_32(const uint32* image, const uint32* mask, unsigned char* out, uint32 words)
{
    const D32 d32;
    const D8 d8;
    const hn::Rebind<uint16_t, D32> d16_half;
    const hn::RebindToSigned<D32> di32;
    const auto byte = hn::Set(d32, 0xFF);
    uint32 done = 0;
    for (; done + step_words <= words;
         done += step_words, out += four_byte_pixels<E> ? step_bytes : step_bytes / 2) {
        auto v = hn::LoadU(d32, image + done);
        auto masked = hn::MaskFromVec(hn::Zero(d32));
        if constexpr (Masked) {
            masked = hn::Eq(hn::LoadU(d32, mask + done), hn::Zero(d32));
            if constexpr (!encoding_has_alpha(E)) v = hn::IfThenZeroElse(masked, v);
        }
        const auto r = hn::And(v, byte), g = hn::And(hn::ShiftRight<8>(v), byte),
                   b = hn::And(hn::ShiftRight<16>(v), byte);
        hn::Vec<D32> pixel;
        if constexpr (four_byte_pixels<E>) {
            pixel = hn::Or(hn::Or(hn::ShiftLeft<16>(r), hn::ShiftLeft<8>(g)), b);
            if constexpr (Masked && encoding_has_alpha(E))
                pixel = hn::IfThenElse(masked, hn::Set(d32, B_TRANSPARENT_MAGIC_RGBA32), pixel);
            hn::StoreU(hn::BitCast(d8, pixel), d8, out);
        } else {
            const auto r5 = hn::ShiftRight<3>(r), b5 = hn::ShiftRight<3>(b);
            if constexpr (E == encoding::rgb16)
                pixel = hn::Or(hn::Or(hn::ShiftLeft<11>(r5), hn::ShiftLeft<5>(hn::ShiftRight<2>(g))), b5);
            else
                pixel = hn::Or(hn::Or(hn::ShiftLeft<10>(r5), hn::ShiftLeft<5>(hn::ShiftRight<3>(g))), b5);
            if constexpr (E == encoding::rgb15) pixel = hn::Or(pixel, hn::Set(d32, 0x8000));
            if constexpr (Masked && encoding_has_alpha(E))
                pixel = hn::IfThenElse(masked, hn::Set(d32, B_TRANSPARENT_MAGIC_RGBA15), pixel);
            hn::StoreU(hn::DemoteTo(d16_half, hn::BitCast(di32, pixel)), d16_half,
                       reinterpret_cast<uint16_t*>(out));
        }
    }
    return done;
}

// 8-bit pixels into 8-bit output: the 256-entry table as 16 tables of 16,
// each looked up by the low nibble and kept where the high nibble is its
// own. Lookups need no reordering, so this takes the widest vectors there
// are, each 128-bit block with its own copy of the tables.
template <bool Masked, bool Alpha>
uint32 walk_8_bytes(const translation_state& t, const uint32* image, const uint32* mask, unsigned char* out,
                    uint32 words)
{
    const hn::ScalableTag<uint8_t> d;
    constexpr uint32 table_count = 16, table_entries = 16;
    const size_t lanes = hn::Lanes(d);
    const auto step = uint32(lanes / sizeof(uint32));
    const auto low_nibble = hn::Set(d, 0x0F);
    const auto transparent = hn::Set(d, t.transparent_bytes[0]);
    uint32 done = 0;
    for (; done + step <= words; done += step, out += lanes) {
        auto v = hn::LoadU(d, reinterpret_cast<const uint8_t*>(image + done));
        auto masked = hn::MaskFromVec(hn::Zero(d));
        if constexpr (Masked) {
            masked = hn::Eq(hn::LoadU(d, reinterpret_cast<const uint8_t*>(mask + done)), hn::Zero(d));
            if constexpr (!Alpha) v = hn::IfThenZeroElse(masked, v);
        }
        const auto low = hn::And(v, low_nibble), high = hn::ShiftRight<4>(v);
        auto pixel = hn::TableLookupBytes(hn::LoadDup128(d, t.encoded_bytes), low);
        for (uint32 h = 1; h < table_count; ++h)
            pixel = hn::IfThenElse(
                hn::Eq(high, hn::Set(d, uint8_t(h))),
                hn::TableLookupBytes(hn::LoadDup128(d, t.encoded_bytes + h * table_entries), low), pixel);
        if constexpr (Masked && Alpha) pixel = hn::IfThenElse(masked, transparent, pixel);
        hn::StoreU(pixel, d, out);
    }
    return done;
}

template <uint32 Bpp, bool Masked>
uint32 walk_palette_bytes(const translation_state& t, const uint32* image, const uint32* mask,
                          unsigned char* out, uint32 words)
{
    const D8 d8;
    byte_tables plane, transparent;
    const bool alpha = encoding_has_alpha(t.enc);
    for (uint32 i = 0; i < 4; ++i) {
        plane[i] = hn::Load(d8, t.encoded_planes[i]);
        transparent[i] = hn::Set(d8, t.transparent_bytes[i]);
    }
    switch (t.output_bytespp) {
    case 1:
        return alpha ? walk_palette<Bpp, 1, Masked, true>(plane, transparent, image, mask, out, words)
                     : walk_palette<Bpp, 1, Masked, false>(plane, transparent, image, mask, out, words);
    case 2:
        return alpha ? walk_palette<Bpp, 2, Masked, true>(plane, transparent, image, mask, out, words)
                     : walk_palette<Bpp, 2, Masked, false>(plane, transparent, image, mask, out, words);
    default:
        return alpha ? walk_palette<Bpp, 4, Masked, true>(plane, transparent, image, mask, out, words)
                     : walk_palette<Bpp, 4, Masked, false>(plane, transparent, image, mask, out, words);
    }
}

template <encoding E, bool Masked>
uint32 walk_deep_as(uint32 bpp, const uint32* image, const uint32* mask, unsigned char* out, uint32 words)
{
    return bpp == 16 ? walk_16<E, Masked>(image, mask, out, words)
                     : walk_32<E, Masked>(image, mask, out, words);
}

template <bool Masked>
uint32 walk_deep(const translation_state& t, uint32 bpp, const uint32* image, const uint32* mask,
                 unsigned char* out, uint32 words)
{
    switch (t.enc) {
    case encoding::rgb15:
        return walk_deep_as<encoding::rgb15, Masked>(bpp, image, mask, out, words);
    case encoding::rgba15:
        return walk_deep_as<encoding::rgba15, Masked>(bpp, image, mask, out, words);
    case encoding::rgb16:
        return walk_deep_as<encoding::rgb16, Masked>(bpp, image, mask, out, words);
    case encoding::rgb32:
        return walk_deep_as<encoding::rgb32, Masked>(bpp, image, mask, out, words);
    case encoding::rgba32:
        return walk_deep_as<encoding::rgba32, Masked>(bpp, image, mask, out, words);
    default:
        return 0;
    }
}

template <bool Masked>
uint32 walk_any(const translation_state& t, uint32 bpp, const uint32* image, const uint32* mask,
                unsigned char* out, uint32 words)
{
    switch (bpp) {
    case 1:
        return walk_palette_bytes<1, Masked>(t, image, mask, out, words);
    case 2:
        return walk_palette_bytes<2, Masked>(t, image, mask, out, words);
    case 4:
        return walk_palette_bytes<4, Masked>(t, image, mask, out, words);
    case 8:
        if (t.output_bytespp != 1) return 0;
        return encoding_has_alpha(t.enc) ? walk_8_bytes<Masked, true>(t, image, mask, out, words)
                                         : walk_8_bytes<Masked, false>(t, image, mask, out, words);
    case 16:
    case 32:
        return walk_deep<Masked>(t, bpp, image, mask, out, words);
    default:
        return 0;
    }
}

uint32 WalkWords(const translation_state& t, uint32 bpp, const uint32* image, const uint32* mask,
                 unsigned char* out, uint32 words)
{
    return mask != nullptr ? walk_any<true>(t, bpp, image, mask, out, words)
                           : walk_any<false>(t, bpp, image, mask, out, words);
}

#else

uint32 WalkWords(const translation_state&, uint32, const uint32*, const uint32*, unsigned char*, uint32)
{
    return 0;
}

#endif

} // namespace HWY_NAMESPACE
} // namespace mirvane_vector
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <atomic>

namespace mirvane_vector {
HWY_EXPORT(WalkWords);
std::atomic<bool> enabled{true};

#ifndef HWY_COMPILE_ONLY_STATIC
// The processor's instruction sets are asked for when the add-on loads,
// not by its first translation: each question traps to the hypervisor
// where there is one, 30 us in all on a virtual machine, as long as a
// warm translation of a whole icon takes 15 times over.
[[maybe_unused]] const bool targets_chosen = [] {
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
    return true;
}();
#endif

uint32 dispatch(const translation_state& t, uint32 bpp, const uint32* image, const uint32* mask,
                unsigned char* out, uint32 words)
{
    return HWY_DYNAMIC_DISPATCH(WalkWords)(t, bpp, image, mask, out, words);
}
} // namespace mirvane_vector

void enable_vector_walk(bool on)
{
    mirvane_vector::enabled.store(on, std::memory_order_relaxed);
}

bool vector_walk_enabled()
{
    return mirvane_vector::enabled.load(std::memory_order_relaxed);
}

uint32 vector_walk_words(const translation_state& t, uint32 bpp, const uint32* image, const uint32* mask,
                         unsigned char* out, uint32 words)
{
    if (!vector_walk_enabled() || !vector_walks(t.enc, bpp)) return 0;
    return mirvane_vector::dispatch(t, bpp, image, mask, out, words);
}
#endif
