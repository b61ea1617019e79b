// SPDX-License-Identifier: MIT
#include "sprite_maker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <unordered_map>

#include "SpriteFile.h"
#include "pixel_shape.h"

namespace {

// Turns an RGBA picture into the pixel values, palette, mask and mode word of a sprite.
// make_sprite first has form_problem refuse impossible forms, then settles the pixel proportions
// and drops or repeats rows to suit them. From the reshaped pixels it works out which show and
// which colours they have, and from those the depth, the values and the mask. The mode word comes
// last, because it depends on the depth and on the mask chosen. made_size uses the same sprite_dpi
// and rows_for, so the size it foretells agrees with the sprite made.
constexpr uint32 channels = 4, alpha_at = 3;
constexpr uint32 max_old_mode = 28;
constexpr uint32 palette_depths[] = {1, 2, 4, 8};
constexpr uint32 full_colour = 32, high_colour = 16;
// Dots per inch that RISC OS states as they are; a picture at another
// density keeps only the proportions of its pixels.
constexpr uint32 riscos_dpis[] = {180, 90, 45};

bool valid_depth(uint32 depth)
{
    return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == high_colour ||
           depth == full_colour;
}

uint32 colour_word(uint8 r, uint8 g, uint8 b)
{
    // The layout of a palette word in the sprite: the low byte stays 0, so red 1, green 2, blue 3
    // gives 0x03020100.
    return uint32(r) << 8 | uint32(g) << 16 | uint32(b) << 24;
}

uint32 packed(const uint8* p)
{
    // The key by which colours are compared here, alpha left out: red 1, green 2, blue 3 gives
    // 0x030201. It matches the layout of picture::palette, so the two can be looked up in each
    // other.
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16;
}

// The default colours of a depth up to 8 bits, as sprites without a
// palette are shown.
std::vector<rgb_triple> standard_palette(uint32 depth)
{
    switch (depth) {
    case 1:
        return {std::begin(def_pal_1bpp), std::end(def_pal_1bpp)};
    case 2:
        return {std::begin(def_pal_2bpp), std::end(def_pal_2bpp)};
    case 4:
        return {std::begin(def_pal_4bpp), std::end(def_pal_4bpp)};
    default: {
        std::vector<rgb_triple> pal(PALETTE_SIZE);
        build_default_8bpp(pal.data());
        return pal;
    }
    }
}

struct dpi_pair {
    double x, y;
};

dpi_pair sprite_dpi(const picture& in, const sprite_form& form)
{
    // In order of precedence: the screen mode's own shape, the form's dots per inch, then the
    // picture's density.
    if (form.mode >= 0) {
        const pixel_shape shape = pixel_shape_of(uint32(form.mode));
        return {shape.x_dpi, shape.y_dpi};
    }
    // Testing x is enough, as form_problem refuses a form that gives one direction without the
    // other.
    if (form.x_dpi != 0) return {double(form.x_dpi), double(form.y_dpi)};
    if (in.x_density <= 0 || in.y_density <= 0) return {default_sprite_dpi, default_sprite_dpi};
    if (in.per_inch) {
        // Rounded first, so that a density stored as 89.9 still counts as 90. Both directions must
        // be among the stated values, else only their ratio is used.
        const double x = std::round(in.x_density), y = std::round(in.y_density);
        const auto stated = [](double d) {
            return std::find(std::begin(riscos_dpis), std::end(riscos_dpis), uint32(d)) !=
                   std::end(riscos_dpis);
        };
        if (stated(x) && stated(y)) return {x, y};
    }
    // Only the proportions: the denser direction at 90 dpi.
    const double ratio = in.x_density / in.y_density;
    // Within one per cent the pixels count as square, so 72 x 72 per inch ends as 90 x 90.
    if (std::fabs(ratio - 1) < 0.01) return {default_sprite_dpi, default_sprite_dpi};
    // A ratio of 2 gives 90 x 45 and, on the next line, 0.5 gives 45 x 90. The floor of 1 keeps an
    // extreme ratio from rounding to 0 dots per inch.
    if (ratio > 1) return {default_sprite_dpi, std::max(1.0, std::round(default_sprite_dpi / ratio))};
    return {std::max(1.0, std::round(default_sprite_dpi * ratio)), default_sprite_dpi};
}

// Rows repeated at most this many times: beyond, the picture's stated
// proportions are more likely a fault of its file than a wish.
constexpr double max_stretch = 8;

// The rows that keep the picture's shape at the sprite's pixel proportions.
double rows_for(const picture& in, const dpi_pair& dpi)
{
    // Only the ratio of the densities counts; without both of them the pixels are taken as square.
    const double own = in.x_density > 0 && in.y_density > 0 ? in.x_density / in.y_density : 1;
    // A square-pixel picture of 100 rows becomes 50 rows at 90 x 45 dpi and 200 at 45 x 90. A
    // picture whose own ratio is the same as the sprite's keeps its rows.
    const double rows = std::round(double(in.image.height) * own * dpi.y / dpi.x);
    // The height must not be 0 here, or the upper bound would lie below the lower one; both
    // callers deal with an empty picture first.
    return std::clamp(rows, 1.0, double(in.image.height) * max_stretch);
}

// The picture with `rows` rows: nearest rows, so that no colour is made
// that it lacks.
bool reshaped(const picture& in, double rows, rgba_bitmap* out)
{
    const uint32 h = in.image.height;
    // Rows come already rounded, so this means the same height. False leaves `out` alone, and the
    // caller goes on with the original picture without a copy.
    if (std::fabs(rows - h) < 0.5) return false;
    out->width = in.image.width;
    out->height = uint32(rows);
    const size_t row_bytes = size_t(in.image.width) * channels;
    out->pixels.resize(row_bytes * out->height);
    for (uint32 y = 0; y < out->height; ++y) {
        // Takes the source row under the middle of each new row: 4 rows made 2 use rows 1 and 3,
        // and 2 rows made 4 use 0, 0, 1, 1. The 64-bit product cannot overflow on tall pictures.
        const uint32 from =
            std::min<uint32>(h - 1, uint32((uint64(y) * 2 + 1) * h / (uint64(out->height) * 2)));
        std::copy_n(in.image.pixels.data() + size_t(from) * row_bytes, row_bytes,
                    out->pixels.data() + size_t(y) * row_bytes);
    }
    return true;
}

// Holds a reference to the palette, which must outlive the search and stay unchanged, since
// `known` remembers answers for it.
struct colour_search {
    const std::vector<rgb_triple>& palette;
    std::unordered_map<uint32, uint32> known;

    // The nearest entry by squared distance, the first of equals.
    uint32 Nearest(int r, int g, int b) const
    {
        uint32 best = 0;
        // Negative means that no entry has been measured yet, so the first one is taken whatever
        // its distance.
        long best_distance = -1;
        for (uint32 i = 0; i < palette.size(); ++i) {
            const long dr = r - palette[i].red, dg = g - palette[i].green, db = b - palette[i].blue;
            const long d = dr * dr + dg * dg + db * db;
            if (best_distance < 0 || d < best_distance) best = i, best_distance = d;
        }
        return best;
    }
    // Takes a colour as packed() gives it and searches the palette once per distinct colour.
    uint32 Of(uint32 colour)
    {
        const auto found = known.find(colour);
        if (found != known.end()) return found->second;
        // Blue needs no mask because packed() leaves the top byte 0.
        const uint32 i = Nearest(int(colour & 255), int((colour >> 8) & 255), int(colour >> 16));
        known.emplace(colour, i);
        return i;
    }
};

// Values of the shown pixels by nearest colour, their errors spread
// Floyd-Steinberg fashion over the shown neighbours when dithering.
void map_to_palette(const rgba_bitmap& image, const std::vector<bool>& shown,
                    const std::vector<rgb_triple>& pal, bool dither, std::vector<uint32>* values)
{
    colour_search search{pal, {}};
    const uint32 w = image.width;
    // Without dithering equal colours get equal values, so the remembered search serves. Hidden
    // pixels keep whatever `values` held, and the vector must already have one entry per pixel.
    if (!dither) {
        for (size_t i = 0; i < values->size(); ++i)
            if (shown[i]) (*values)[i] = search.Of(packed(image.pixels.data() + i * channels));
        return;
    }
    // Pixel x has its error at x + 1. The spare cell at either end takes what falls beyond the
    // row's edges, so the spreading needs no edge tests; those cells are never read.
    std::vector<std::array<float, 3>> here(w + 2), below(w + 2);
    for (uint32 y = 0; y < image.height; ++y) {
        // After the swap this still holds the errors of a row already done.
        std::fill(below.begin(), below.end(), std::array<float, 3>{});
        for (uint32 x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            // A hidden pixel passes no error on, and what its neighbours spread to it is never
            // read, so colours do not bleed across a transparent gap.
            if (!shown[i]) continue;
            const uint8* p = image.pixels.data() + i * channels;
            int want[3];
            // Clamped so that gathered error cannot ask for a colour outside 0 to 255, which would
            // feed ever larger errors onward.
            for (int c = 0; c < 3; ++c)
                want[c] = std::clamp(int(std::lround(p[c] + here[x + 1][size_t(c)])), 0, 255);
            // Searched afresh: the wanted colour includes error and need not be one the picture
            // has.
            const uint32 v = search.Nearest(want[0], want[1], want[2]);
            (*values)[i] = v;
            const int got[3] = {pal[v].red, pal[v].green, pal[v].blue};
            for (size_t c = 0; c < 3; ++c) {
                const float e = float(want[c] - got[c]);
                // An error of 16 gives 7 to the right, then 3, 5 and 1 to the pixels below left,
                // below and below right: the whole of it is shared out.
                here[x + 2][c] += e * 7 / 16;
                below[x][c] += e * 3 / 16;
                below[x + 1][c] += e * 5 / 16;
                below[x + 2][c] += e * 1 / 16;
            }
        }
        std::swap(here, below);
    }
}

// "the 16 that 4 bits a pixel hold", for refusals.
std::string held_by(uint32 depth)
{
    // The shift needs a depth below 32; both callers come here with palette depths, at most 8.
    return "the " + std::to_string(1u << depth) + " that " + std::to_string(depth) +
           (depth == 1 ? " bit a pixel holds" : " bits a pixel hold");
}

uint32 five_bits(uint8 v)
{
    // Rounds to the nearest of 32 steps: 4 gives 0, 5 gives 1, 128 gives 16 and 255 gives 31.
    return (uint32(v) * 31 + 127) / 255;
}

} // namespace

// Filled by position, so the strings must stay in the order of form_terms' fields.
const form_terms command_line_terms = {"--mode or --dpi", "--alpha", "a greater --depth", "--palette default",
                                       "--palette default --dither"};

std::string form_problem(const sprite_form& form, const form_terms& terms)
{
    if (form.depth != 0 && !valid_depth(form.depth)) return "a depth is 1, 2, 4, 8, 16 or 32 bits";
    if (form.mode >= 0) {
        // The range is tested before the table is read. The later reads of bpp_of_mode in this
        // function rely on this refusal.
        if (uint32(form.mode) > max_old_mode || bpp_of_mode[form.mode] < 0)
            return "mode " + std::to_string(form.mode) +
                   " is no screen mode with a depth (0-28 but 3, 7 and 22)";
        if (form.depth != 0 && form.depth != uint32(bpp_of_mode[form.mode]))
            return "mode " + std::to_string(form.mode) + " has " + std::to_string(bpp_of_mode[form.mode]) +
                   " bits a pixel, not " + std::to_string(form.depth);
        if (form.x_dpi != 0)
            return "a screen mode states its own pixel shape; give " + terms.mode_or_dpi + ", not both";
        if (form.alpha)
            return "old-format sprites have no alpha mask; " + terms.alpha + " needs the new format";
    }
    // The last test refuses one direction given without the other; both 0 leaves the choice to the
    // picture.
    if (form.x_dpi > max_sprite_dpi || form.y_dpi > max_sprite_dpi || (form.x_dpi == 0) != (form.y_dpi == 0))
        return "dots per inch run from 1 to " + std::to_string(max_sprite_dpi);
    // Still 0 when the form leaves the depth open, in which case the checks against a depth pass
    // and make_sprite picks one that fits.
    const uint32 depth = form.mode >= 0 ? uint32(bpp_of_mode[form.mode]) : form.depth;
    if (form.palette != palette_choice::own && depth > 8)
        return "only sprites of up to 8 bits have a palette";
    if (form.palette == palette_choice::given && (form.given.empty() || form.given.size() > PALETTE_SIZE))
        return "a palette holds 1 to 256 colours";
    if (form.palette == palette_choice::given && depth != 0 && form.given.size() > (size_t(1) << depth))
        return "the palette has " + std::to_string(form.given.size()) + " colours, more than " +
               held_by(depth);
    // A sprite with the picture's own colours holds them as they are or is refused, or at 16 bits
    // is rounded, so there is no palette error to spread.
    if (form.dither && form.palette == palette_choice::own)
        return "dithering goes with a default or given palette";
    return {};
}

uint32 least_depth_of(const sprite_form& form)
{
    // Tests the mode itself, so it may be asked about a form that form_problem has not passed. An
    // unusable mode falls back to the depth given.
    if (form.mode >= 0 && uint32(form.mode) <= max_old_mode && bpp_of_mode[form.mode] > 0)
        return uint32(bpp_of_mode[form.mode]);
    // An open depth counts as 1 bit, the least it could turn out to be.
    return form.depth != 0 ? form.depth : 1;
}

result make_sprite(const picture& in, const sprite_form& form, const std::string& name,
                   const std::string& in_name, sprite_image* out, const form_terms& terms)
{
    // Comes first because the steps below index bpp_of_mode and shift by the depth without checks
    // of their own.
    if (const std::string problem = form_problem(form, terms); !problem.empty())
        return fail(outcome::unsupported, in_name, problem);
    if (in.image.width == 0 || in.image.height == 0)
        return fail(outcome::unsupported, in_name, "the picture is empty");
    const dpi_pair dpi = sprite_dpi(in, form);
    rgba_bitmap shaped;
    const rgba_bitmap* image = &in.image;
    try {
        if (reshaped(in, rows_for(in, dpi), &shaped)) image = &shaped;
    } catch (const std::bad_alloc&) {
        return fail(outcome::no_memory, in_name);
    }
    const size_t count = size_t(image->width) * image->height;
    // Built apart and moved to `out` at the very end, so a refusal leaves the caller's sprite as
    // it was.
    sprite_image s;
    s.name = name;
    s.width = image->width;
    s.height = image->height;

    // Which pixels show, and whether a mask is needed to say so.
    std::vector<bool> shown(count);
    bool masked = false;
    for (size_t i = 0; i < count; ++i) {
        const uint8 a = image->pixels[i * channels + alpha_at];
        // A pixel with alpha 100 shows under an alpha mask but is hidden without one. With an
        // alpha mask, any pixel short of 255 calls for the mask; otherwise a hidden one does.
        shown[i] = form.alpha ? a > 0 : a >= mask_threshold;
        masked = masked || (form.alpha ? a < 255 : !shown[i]);
    }

    // The colours of the shown pixels in the order met, as far as a palette
    // could hold them.
    std::unordered_map<uint32, uint32> index;
    std::vector<uint32> colours;
    // Stops once there is one colour more than a palette holds. Such a count means "too many", and
    // `index` is then incomplete and must not be used for values.
    for (size_t i = 0; i < count && colours.size() <= PALETTE_SIZE; ++i)
        if (shown[i] &&
            index.emplace(packed(image->pixels.data() + i * channels), uint32(colours.size())).second)
            colours.push_back(packed(image->pixels.data() + i * channels));

    uint32 depth = form.mode >= 0 ? uint32(bpp_of_mode[form.mode]) : form.depth;
    // An indexed picture keeps its own palette, whole and in its order, so
    // that its colour numbers stay as they were: where the palette holds
    // every colour shown and fits the depth.
    if (form.palette == palette_choice::own && !in.palette.empty() && in.palette.size() <= PALETTE_SIZE &&
        (depth == 0 || (depth <= 8 && in.palette.size() <= (size_t(1) << depth)))) {
        // emplace keeps the first of equal entries, so a colour repeated in the palette gets its
        // lowest number.
        std::unordered_map<uint32, uint32> own;
        for (size_t k = 0; k < in.palette.size(); ++k) own.emplace(in.palette[k], uint32(k));
        // Fails by itself when the list stopped early: its distinct colours then outnumber the
        // palette.
        if (std::all_of(colours.begin(), colours.end(), [&](uint32 c) { return own.count(c) != 0; })) {
            // Both are replaced together, since a number in `index` is a position in `colours`.
            // The depth below then follows the palette's length: 16 entries take 4 bits even if 3
            // are used.
            index = std::move(own);
            colours = in.palette;
        }
    }
    if (depth == 0) {
        if (form.palette == palette_choice::given) {
            depth = 8;
            // The depths rise, so the first fit is the least: 5 colours take 4 bits. form_problem
            // has already capped the list at 256.
            for (uint32 d : palette_depths)
                if (form.given.size() <= (size_t(1) << d)) {
                    depth = d;
                    break;
                }
        } else if (form.palette == palette_choice::standard) {
            // The smallest whose default colours hold every one of the
            // picture's, else the most colours.
            depth = 8;
            for (uint32 d : palette_depths) {
                const std::vector<rgb_triple> pal = standard_palette(d);
                // A list that stopped early cannot speak for the colours it left out, so it never
                // counts as held.
                const bool all = colours.size() <= PALETTE_SIZE &&
                                 std::all_of(colours.begin(), colours.end(), [&](uint32 c) {
                                     // Reads the entry's three bytes from red on, as if they were
                                     // a pixel's.
                                     return std::any_of(pal.begin(), pal.end(),
                                                        [&](rgb_triple e) { return packed(&e.red) == c; });
                                 });
                if (all) {
                    depth = d;
                    break;
                }
            }
        } else {
            // Up to 256 colours take a palette, so 17 take 8 bits; more take 32 bits. 16 bits is
            // not picked here, as it would round the colours.
            depth = full_colour;
            for (uint32 d : palette_depths)
                if (colours.size() <= (size_t(1) << d)) {
                    depth = d;
                    break;
                }
        }
    }
    s.bpp = depth;

    try {
        // Hidden pixels are skipped by the branches below and so keep the value 0.
        s.pixels.assign(count, 0);
        if (depth == full_colour || depth == high_colour) {
            for (size_t i = 0; i < count; ++i) {
                if (!shown[i]) continue;
                const uint8* p = image->pixels.data() + i * channels;
                s.pixels[i] = depth == full_colour
                                  ? packed(p)
                                  : five_bits(p[0]) | five_bits(p[1]) << 5 | five_bits(p[2]) << 10;
            }
        } else if (form.palette == palette_choice::own) {
            // Reached with too many colours only when the form fixed the depth, since a depth
            // chosen above fits them.
            if (colours.size() > (size_t(1) << depth))
                return fail(
                    outcome::unsupported, in_name,
                    (colours.size() > PALETTE_SIZE ? "more than 256" : std::to_string(colours.size())) +
                        " colours, more than " + held_by(depth) +
                        // A screen mode fixes the depth: only the nearest
                        // of its colours can serve.
                        (form.mode >= 0 ? "; give " + terms.dithered + " for the nearest colours, dithered"
                                        : "; give " + terms.greater_depth + ", or " + terms.default_palette +
                                              " for the nearest colours"));
            // Passing the check above means that the colour list was complete, so each lookup
            // finds its colour and adds none.
            for (size_t i = 0; i < count; ++i)
                if (shown[i]) s.pixels[i] = index[packed(image->pixels.data() + i * channels)];
            // The palette is as long as the depth allows, with unused entries black: 3 colours at
            // 2 bits make 4 entries.
            s.palette.assign(size_t(1) << depth, 0);
            for (size_t k = 0; k < colours.size(); ++k)
                s.palette[k] =
                    colour_word(uint8(colours[k]), uint8(colours[k] >> 8), uint8(colours[k] >> 16));
        } else {
            const std::vector<rgb_triple> pal =
                form.palette == palette_choice::standard ? standard_palette(depth) : form.given;
            map_to_palette(*image, shown, pal, form.dither, &s.pixels);
            // With the standard choice the palette stays empty, which is what tells a default
            // palette apart later on.
            if (form.palette == palette_choice::given) {
                s.palette.assign(size_t(1) << depth, 0);
                for (size_t k = 0; k < pal.size(); ++k)
                    s.palette[k] = colour_word(pal[k].red, pal[k].green, pal[k].blue);
            }
        }
        // A picture that needs no mask gets none, even when the form asks for alpha.
        if (masked) {
            s.mask = form.alpha       ? sprite_mask::alpha
                     : form.mode >= 0 ? sprite_mask::same_depth
                                      : sprite_mask::one_bit;
            s.mask_values.resize(count);
            // Without alpha the values are just 0 or 255; write_sprite widens or narrows them to
            // the mask's depth.
            for (size_t i = 0; i < count; ++i)
                s.mask_values[i] = form.alpha ? image->pixels[i * channels + alpha_at] : shown[i] ? 255 : 0;
        }
    } catch (const std::bad_alloc&) {
        return fail(outcome::no_memory, in_name);
    }
    // The alpha flag follows the mask made, not the one asked for. Clamped because new_format_mode
    // cuts off bits that do not fit its fields.
    s.mode = form.mode >= 0 ? uint32(form.mode)
                            : new_format_mode(depth, uint32(std::clamp(dpi.x, 1.0, double(max_sprite_dpi))),
                                              uint32(std::clamp(dpi.y, 1.0, double(max_sprite_dpi))),
                                              s.mask == sprite_mask::alpha);
    // Computed from the same formula as write_sprite uses, so a sprite that is too large is
    // refused here with the picture's name.
    const uint64 size = sprite_size_of(s.width, s.height, s.bpp, uint32(s.palette.size()), s.mask);
    if (size > max_sprite_bytes)
        return fail(outcome::too_large, in_name,
                    std::to_string(s.width) + " x " + std::to_string(s.height) + " pixels at " +
                        std::to_string(depth) + " bits would take " + std::to_string(size) +
                        " bytes, more than a sprite file's 32-bit offsets reach");
    *out = std::move(s);
    return {};
}

void made_size(const picture& in, const sprite_form& form, uint32* width, uint32* height)
{
    *width = in.image.width;
    *height = in.image.height == 0 ? 0 : uint32(rows_for(in, sprite_dpi(in, form)));
}

std::string describe_sprite(const sprite_image& s)
{
    std::string text = std::to_string(s.width) + " x " + std::to_string(s.height) + " pixels, " +
                       std::to_string(s.bpp) + (s.bpp == 1 ? " bit" : " bits");
    // new_format_mode puts a type of at least 1 from bit 27 up, while an old mode number is far
    // too small to reach there.
    if ((s.mode >> 27) == 0) {
        text += ", mode " + std::to_string(s.mode);
    } else {
        // Undoes the packing of new_format_mode: x from bit 1, y from bit 14.
        text += ", " + std::to_string((s.mode >> 1) & max_sprite_dpi) + " x " +
                std::to_string((s.mode >> 14) & max_sprite_dpi) + " dpi";
    }
    if (!s.palette.empty())
        text += ", " + std::to_string(s.palette.size()) + "-colour palette";
    else if (s.bpp <= 8)
        text += ", default palette";
    switch (s.mask) {
    case sprite_mask::none:
        break;
    case sprite_mask::alpha:
        text += ", alpha mask";
        break;
    default:
        text += ", mask";
        break;
    }
    return text;
}
