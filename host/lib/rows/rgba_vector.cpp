// SPDX-License-Identifier: MIT
// Compiled once for each instruction set Highway targets; the dispatch at
// the end picks the best the processor has. Pixels are read as bytes in
// the stream's order, which is host order only on little-endian
// processors: elsewhere the build leaves this file out.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rgba_vector.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include <GraphicsDefs.h>

#include "rgba_vector.h"

HWY_BEFORE_NAMESPACE();
namespace rgba_vector {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

size_t Rgb32ToRgba(const unsigned char* in, size_t width, bool keyed, unsigned char* out)
{
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
    // Without a vector unit the scalar loop is as quick.
    (void)in, (void)width, (void)keyed, (void)out;
    return 0;
#else
    // 128-bit vectors everywhere: four pixels, their bytes in stream order.
    const hn::FixedTag<uint8_t, 16> d8;
    const hn::FixedTag<uint32_t, 4> d32;
    // B, G, R, X to R, G, B, X within each pixel.
    alignas(16) static constexpr uint8_t swap_red_blue[16] = {2,  1, 0, 3,  6,  5,  4,  7,
                                                              10, 9, 8, 11, 14, 13, 12, 15};
    const auto order = hn::Load(d8, swap_red_blue);
    const auto opaque = hn::Set(d32, 0xFF000000u);
    const auto magic = hn::Set(d32, B_TRANSPARENT_MAGIC_RGBA32);
    const size_t done = width & ~size_t(3);
    for (size_t x = 0; x < done; x += 4) {
        const auto bgrx = hn::LoadU(d8, in + x * 4);
        auto rgba = hn::Or(hn::BitCast(d32, hn::TableLookupBytes(bgrx, order)), opaque);
        if (keyed) rgba = hn::IfThenZeroElse(hn::Eq(hn::BitCast(d32, bgrx), magic), rgba);
        hn::StoreU(hn::BitCast(d8, rgba), d8, out + x * 4);
    }
    return done;
#endif
}

} // namespace HWY_NAMESPACE
} // namespace rgba_vector
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace rgba_vector {
HWY_EXPORT(Rgb32ToRgba);

size_t dispatch(const unsigned char* in, size_t width, bool keyed, unsigned char* out)
{
    return HWY_DYNAMIC_DISPATCH(Rgb32ToRgba)(in, width, keyed, out);
}
} // namespace rgba_vector

size_t rgb32_vector_to_rgba(const unsigned char* in, size_t width, bool keyed, unsigned char* out)
{
    return rgba_vector::dispatch(in, width, keyed, out);
}
#endif
