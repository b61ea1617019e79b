// SPDX-License-Identifier: MIT
#include "picture_rows.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "pixel_shape.h"

namespace {

constexpr uint32 channels = picture_channels;
// Dots per inch that RISC OS states as they are; a picture at another
// density keeps only the proportions of its pixels.
constexpr uint32 riscos_dpis[] = {180, 90, 45};

// Rows repeated at most this many times: beyond, the picture's stated
// proportions are more likely a fault of its file than a wish.
constexpr double max_stretch = 8;

} // namespace

// The first source that settles it wins: a numbered mode, the form's own dpi, the picture's
// density, then the default.
dpi_pair sprite_dpi(const picture& in, const sprite_form& form)
{
    if (form.mode >= 0) {
        const pixel_shape shape = pixel_shape_of(uint32(form.mode));
        return {shape.x_dpi, shape.y_dpi};
    }
    if (form.x_dpi != 0) return {double(form.x_dpi), double(form.y_dpi)};
    if (in.x_density <= 0 || in.y_density <= 0) return {default_sprite_dpi, default_sprite_dpi};
    if (in.per_inch) {
        // Rounded first, so that a density of 89.9 counts as 90.
        const double x = std::round(in.x_density), y = std::round(in.y_density);
        const auto stated = [](double d) {
            return std::find(std::begin(riscos_dpis), std::end(riscos_dpis), uint32(d)) !=
                   std::end(riscos_dpis);
        };
        // Both directions must be in the list: 180 by 90 is kept, while 300 by 300 goes on to the
        // proportions below.
        if (stated(x) && stated(y)) return {x, y};
    }
    // Only the proportions: the denser direction at 90 dpi.
    const double ratio = in.x_density / in.y_density;
    // Within one per cent the pixels are taken as square.
    if (std::fabs(ratio - 1) < 0.01) return {default_sprite_dpi, default_sprite_dpi};
    // A ratio of 2 halves the dpi down, and one of 0.5 halves the dpi across. Neither falls below
    // 1, which keeps the division by dpi.x in rows_for sound.
    if (ratio > 1) return {default_sprite_dpi, std::max(1.0, std::round(default_sprite_dpi / ratio))};
    return {std::max(1.0, std::round(default_sprite_dpi * ratio)), default_sprite_dpi};
}

double rows_for(const picture& in, const sprite_form& form, const dpi_pair& dpi)
{
    if (form.pixels == pixel_fit::as_is) return double(in.image.height);
    const double own = in.x_density > 0 && in.y_density > 0 ? in.x_density / in.y_density : 1;
    // A picture of 100 rows at 180 by 90 has pixels twice as tall as wide, so a sprite with square
    // pixels needs 200 rows.
    const double rows = std::round(double(in.image.height) * own * dpi.y / dpi.x);
    return std::clamp(rows, 1.0, double(in.image.height) * max_stretch);
}

// Takes the source row under the middle of sprite row `y`: 4 rows shown in 2 give rows 1 and 3,
// and 2 shown in 4 give 0, 0, 1, 1. The result never goes down as `y` grows, which
// walk_picture_rows needs because it only reads forwards. `rows` and `height` must not be 0.
uint32 source_row(uint32 y, uint32 rows, uint32 height)
{
    return std::min<uint32>(height - 1, uint32((uint64(y) * 2 + 1) * height / (uint64(rows) * 2)));
}

picture_rows rows_of(const picture& in)
{
    picture_rows rows;
    // Copied field by field so that the pixels are not copied too.
    rows.about.image.width = in.image.width;
    rows.about.image.height = in.image.height;
    rows.about.x_density = in.x_density;
    rows.about.y_density = in.y_density;
    rows.about.per_inch = in.per_inch;
    rows.about.palette = in.palette;
    // Shared by both functions, and by any copy of the returned rows, so a rewind through one
    // moves them all.
    auto at = std::make_shared<uint32>(0);
    rows.rewind = [at] {
        *at = 0;
        return result{};
    };
    rows.next = [&in, at](const uint8** row) {
        // Checked before the pointer is formed, so a pixel buffer shorter than the stated size
        // fails at the first row.
        if (*at >= in.image.height ||
            in.image.pixels.size() < size_t(in.image.width) * in.image.height * channels)
            return fail(outcome::unreadable, "the picture", "it has fewer rows than it states");
        *row = in.image.pixels.data() + size_t(*at) * in.image.width * channels;
        ++*at;
        return result{};
    };
    return rows;
}

void made_size(const picture& in, const sprite_form& form, uint32* width, uint32* height)
{
    *width = in.image.width;
    // A picture without rows is answered here, because the clamp in rows_for needs an upper bound
    // of at least 1.
    const double rows = in.image.height == 0 ? 0 : rows_for(in, form, sprite_dpi(in, form));
    *height = uint32(std::min(rows, double(0xFFFFFFFFu)));
}
