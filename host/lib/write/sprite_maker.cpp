// SPDX-License-Identifier: MIT
#include "sprite_maker.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <unordered_map>

#include "ModeWord.h"
#include "SpriteFile.h"
#include "SpritePalettes.h"
#include "SpriteTypes.h"
#include "palette_mapping.h"
#include "refusal_rules.h"
#include "sprite_extent.h"

namespace {

// Makes a sprite from a picture's RGBA rows in two walks: the first surveys the colours and
// whether a mask is needed, the second turns each row into pixel values. Between them
// make_from_rows settles depth, palette, mask and mode word, and it judges the size against the
// format and the memory budget as these become known. The finished form goes to a sprite_sink's
// `start`, then the rows to its `row`. The public functions supply sinks that fill an unpacked
// image, fill a byte vector or write the sprite out as it is made.
constexpr uint32 channels = picture_channels, alpha_at = picture_alpha_at;
// Must stay in rising order: the searches below take the first depth that fits as the smallest.
constexpr uint32 palette_depths[] = {1, 2, 4, 8};
constexpr uint32 full_colour = 32, high_colour = 16;

// No packed colour: they take 24 bits.
constexpr uint32 no_colour = 0xFFFFFFFFu;

// An 8-bit level as the nearest of `bits` (1 to 8), on the same scale.
uint32 narrowed(uint8 v, uint32 bits)
{
    // Adding 127 before the division rounds to the nearest level. For 5 bits, 128 gives (128 x 31
    // + 127) / 255 = 16, and 255 gives 31.
    return (uint32(v) * ((1u << bits) - 1) + 127) / 255;
}

// An RGBA pixel as a pixel of `type`, its channels from the lowest bits
// up, with `alpha` its alpha in the top bits.
uint32 packed_pixel(const uint8* p, const sprite_type_facts& type, bool alpha)
{
    uint32 value = 0, shift = 0;
    for (size_t c = 0; c < std::size(type.channel_bits); ++c) {
        // White in 5:6:5 becomes 31 | 63 << 5 | 31 << 11, which is 0xFFFF.
        value |= narrowed(p[c], type.channel_bits[c]) << shift;
        shift += type.channel_bits[c];
    }
    if (alpha) value |= narrowed(p[alpha_at], type.top_bits) << shift;
    return value;
}

// What the rows made: the sprite's form once it is known, then each row.
struct sprite_sink {
    // What it keeps of a sprite of `bytes` in all, `mask_bytes` of them
    // its mask, for the budget.
    std::function<uint64(uint64 bytes, uint64 mask_bytes)> keeps;
    // Called once, before any row and with no pixels in the form yet; this is where a sink gets
    // its memory, and a failure ends the making.
    std::function<result(const sprite_image& form)> start;
    std::function<result(uint32 y, const uint32* values, const uint8* mask)> row;
};

// Working memory a pixel of a row takes beside the sprite: the decoded
// rows, the values, mask and what shows, and the errors of a dithering.
constexpr uint64 row_bytes_a_pixel = 64;

// Sums and products for the budget stop at the largest value, so that one too big for 64 bits does
// not wrap round to a small one and pass.
uint64 saturated_sum(uint64 a, uint64 b)
{
    return a > ~uint64(0) - b ? ~uint64(0) : a + b;
}

uint64 saturated_product(uint64 a, uint64 b)
{
    return b != 0 && a > ~uint64(0) / b ? ~uint64(0) : a * b;
}

// The colours of a picture's shown pixels in the order met, as far as a
// palette could hold them, and whether some pixel needs a mask.
struct colour_survey {
    // From a packed colour to its place in the palette: the order met at first, or the picture's
    // own order if that palette is taken over later.
    std::unordered_map<uint32, uint32> index;
    std::vector<uint32> colours;
    bool masked = false;
};

// The sprite of `in` in `form`, its rows handed to `out`: the rows read
// once to survey them and once to make them.
result make_from_rows(picture_rows& in, const sprite_form& form, const std::string& name,
                      const std::string& in_name, const making_budget& budget, const sprite_sink& out,
                      const form_terms& terms)
{
    // Must come first: the code below indexes bpp_of_mode and follows sprite_type_facts_of without
    // checking them again.
    if (const std::string problem = form_problem(form, terms); !problem.empty())
        return fail(outcome::unsupported, in_name, problem);
    const uint32 width = in.about.image.width, height = in.about.image.height;
    if (width == 0 || height == 0) return fail(outcome::unsupported, in_name, "the picture is empty");
    const dpi_pair dpi = sprite_dpi(in.about, form);
    const double wanted_rows = rows_for(in.about, form, dpi);
    // The form's size is judged as it becomes known: the format's and its
    // readers' limits, then the memory allowed.
    const uint64 working = saturated_sum(in.held, saturated_product(width, row_bytes_a_pixel));
    // Refuses a size that breaks the format's limits or the budget. `least` says that the figures
    // are a lower bound, so that the message can say "or more" where width and height are allowed
    // but the bytes are too many.
    const auto judge = [&](uint64 rows, uint32 bpp, uint32 entries, mask_kind mask, bool least) -> result {
        const uint64 size = sprite_size_of(width, rows, bpp, entries, mask);
        if (std::string why = sprite_size_problem(width, rows, bpp, entries, mask); !why.empty()) {
            if (least && bitmap_size_rule(width, rows).which == rule::none)
                why = std::to_string(width) + " x " + std::to_string(rows) + " pixels would take " +
                      std::to_string(size) + " bytes or more, beyond a sprite file's 32-bit offsets";
            return fail(outcome::too_large, in_name, why);
        }
        sprite_extent extent;
        extent.width = width;
        extent.height = uint32(rows);
        // The mask's share is the size with it less the size without it; a sink that streams the
        // image still has to hold that part.
        const uint64 kept =
            out.keeps(size, size - sprite_size_of(width, rows, bpp, entries, mask_kind::none));
        return within_budget(extent, saturated_sum(saturated_sum(budget.held, working), kept), budget.most,
                             in_name);
    };
    // Judged with the fewest bits and neither palette nor mask, so this refuses only what no later
    // choice could rescue. It also comes before the row count is narrowed to 32 bits.
    if (result r = judge(uint64(wanted_rows), least_depth_of(form), 0, mask_kind::none, true);
        r.what != outcome::ok)
        return r;
    const uint32 rows = uint32(wanted_rows);

    uint32 depth = form.mode >= 0       ? uint32(bpp_of_mode[form.mode])
                   : form.rgb_type != 0 ? sprite_type_facts_of(form.rgb_type)->bpp
                                        : form.depth;
    // The kind to use if a mask turns out to be needed; the survey decides whether it is.
    const mask_kind wanted_mask = form.alpha       ? mask_kind::alpha
                                  : form.mode >= 0 ? mask_kind::image_depth
                                                   : mask_kind::one_bit;
    // The least the colours met so far allow, with their own palette: a
    // photograph is found too large in its first rows.
    const auto least_own = [&](const colour_survey& seen) -> std::pair<uint32, uint32> {
        // Five colours with the depth open give 4 bits and 16 entries; 257 give 32 bits and no
        // palette. A depth already fixed is kept, whatever the colours.
        uint32 d = depth != 0 ? depth : full_colour;
        if (depth == 0)
            for (uint32 k : palette_depths)
                if (seen.colours.size() <= (size_t(1) << k)) {
                    d = k;
                    break;
                }
        return {d, d <= 8 ? 1u << d : 0u};
    };

    colour_survey seen;
    std::vector<uint8> shown;
    try {
        shown.resize(width);
    } catch (const std::bad_alloc&) {
        return fail(outcome::no_memory, in_name);
    }
    // With an alpha mask even a faint pixel shows and its colour must be kept; with the other
    // masks the threshold divides shown from hidden.
    const auto shows = [&](uint8 a) { return form.alpha ? a > 0 : a >= mask_threshold; };
    std::pair<uint32, uint32> least = least_own(seen);
    bool least_masked = false;
    result surveyed = walk_picture_rows(in, rows, true, [&](uint32, const uint8* row, bool again) -> result {
        // A row handed over again brings no new colours.
        if (again) return {};
        // Runs of one colour are looked up once: most pictures are made
        // of them.
        uint32 last = no_colour;
        for (uint32 x = 0; x < width; ++x) {
            const uint8* p = row + size_t(x) * channels;
            const uint8 a = p[alpha_at];
            // For an alpha form any pixel short of full opacity calls for a mask, even one that
            // shows, such as alpha 254; otherwise only a hidden pixel does.
            seen.masked = seen.masked || (form.alpha ? a < 255 : !shows(a));
            // The colours of hidden pixels are left out, so that they take no palette entries.
            if (!shows(a) || packed_colour(p) == last) continue;
            last = packed_colour(p);
            // Lets in one colour beyond the 256 a palette holds and then stops: 257 is enough to
            // know that none will do, and the memory used stays small.
            if (seen.colours.size() <= PALETTE_SIZE &&
                seen.index.emplace(last, uint32(seen.colours.size())).second)
                seen.colours.push_back(last);
        }
        if (form.palette != palette_choice::own) return {};
        const std::pair<uint32, uint32> now = least_own(seen);
        // Judged again only when the least depth or the need for a mask changes, not at every row.
        if (now == least && seen.masked == least_masked) return {};
        least = now, least_masked = seen.masked;
        return judge(rows, now.first, now.second, seen.masked ? wanted_mask : mask_kind::none, false);
    });
    if (surveyed.what != outcome::ok) return surveyed;

    std::unordered_map<uint32, uint32>& index = seen.index;
    std::vector<uint32>& colours = seen.colours;
    // An indexed picture keeps its own palette, whole and in its order, so
    // that its colour numbers stay as they were: where the palette holds
    // every colour shown and fits the depth.
    if (form.palette == palette_choice::own && !in.about.palette.empty() &&
        in.about.palette.size() <= PALETTE_SIZE &&
        (depth == 0 || (depth <= 8 && in.about.palette.size() <= (size_t(1) << depth)))) {
        std::unordered_map<uint32, uint32> own;
        // emplace keeps the first of equal entries, so a colour the palette lists twice maps to
        // its lower number.
        for (size_t k = 0; k < in.about.palette.size(); ++k) own.emplace(in.about.palette[k], uint32(k));
        if (std::all_of(colours.begin(), colours.end(), [&](uint32 c) { return own.count(c) != 0; })) {
            index = std::move(own);
            colours = in.about.palette;
        }
    }
    if (depth == 0) {
        if (form.palette == palette_choice::given) {
            // form_problem has limited a given palette to 256 colours, so one of the depths fits:
            // 5 colours take 4 bits, 17 take 8.
            depth = 8;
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
                // Past 256 the list is cut short and proves nothing about the rest, so no default
                // palette can count as holding every colour; the depth then stays 8.
                const bool all = colours.size() <= PALETTE_SIZE &&
                                 std::all_of(colours.begin(), colours.end(), [&](uint32 c) {
                                     return std::any_of(pal.begin(), pal.end(), [&](rgb_triple e) {
                                         return packed_colour(&e.red) == c;
                                     });
                                 });
                if (all) {
                    depth = d;
                    break;
                }
            }
        } else {
            depth = full_colour;
            for (uint32 d : palette_depths)
                if (colours.size() <= (size_t(1) << d)) {
                    depth = d;
                    break;
                }
        }
    }
    const bool palette_kind = depth != full_colour && depth != high_colour;
    // The pixels' type, the form's or the depth's own; and whether the
    // alpha goes in their top bits (a top bit alone would lose it), which
    // only RISC OS 5's word states, as it states only some dots per inch.
    const sprite_type_facts* type =
        palette_kind ? nullptr
                     : sprite_type_facts_of(form.rgb_type != 0 ? form.rgb_type : type_of_depth(depth));
    // Dots per inch taken from the picture may be rounded to what the word states, but ones asked
    // for must be stated exactly. Where they cannot be, or the type has a single top bit, the
    // alpha goes in a mask instead.
    const bool alpha_bits = form.alpha && form.alpha_in_pixels && type != nullptr && type->top_bits > 1 &&
                            (form.x_dpi == 0 || riscos5_states_dpi(form.x_dpi, form.y_dpi));
    const bool riscos5 = type != nullptr && (type->type != type_of_depth(depth) || alpha_bits);
    // Arises where the form fixed the depth; an open one was chosen above to hold the colours.
    if (palette_kind && form.palette == palette_choice::own && colours.size() > (size_t(1) << depth))
        return fail(outcome::unsupported, in_name,
                    (colours.size() > PALETTE_SIZE ? "more than 256" : std::to_string(colours.size())) +
                        " colours, more than " + colours_held_by(depth) +
                        // A screen mode fixes the depth: only the nearest
                        // of its colours can serve.
                        (form.mode >= 0 ? "; give " + terms.dithered + " for the nearest colours, dithered"
                                        : "; give " + terms.greater_depth + ", or " + terms.default_palette +
                                              " for the nearest colours"));

    sprite_image s;
    s.name = name;
    s.width = width;
    s.height = rows;
    s.bpp = depth;
    // Left empty for RGB pixels and for the picture's own colours. That emptiness is what later
    // sends the rows past PaletteMapping.
    const std::vector<rgb_triple> mapped =
        !palette_kind || form.palette == palette_choice::own ? std::vector<rgb_triple>()
        : form.palette == palette_choice::standard           ? standard_palette(depth)
                                                             : form.given;
    try {
        if (palette_kind && form.palette == palette_choice::own) {
            // The palette is as long as the depth allows, with zeros after the colours used: 5
            // colours at 4 bits make 16 entries. A standard palette fills nothing in, which marks
            // it as the default.
            s.palette.assign(size_t(1) << depth, 0);
            for (size_t k = 0; k < colours.size(); ++k)
                s.palette[k] =
                    palette_word_of({uint8(colours[k]), uint8(colours[k] >> 8), uint8(colours[k] >> 16)});
        } else if (palette_kind && form.palette == palette_choice::given) {
            s.palette.assign(size_t(1) << depth, 0);
            for (size_t k = 0; k < mapped.size(); ++k) s.palette[k] = palette_word_of(mapped[k]);
        }
    } catch (const std::bad_alloc&) {
        return fail(outcome::no_memory, in_name);
    }
    // Alpha carried in the pixels needs no mask beside them.
    s.mask = seen.masked && !alpha_bits ? wanted_mask : mask_kind::none;
    if (form.mode >= 0)
        s.mode = uint32(form.mode);
    else if (riscos5)
        s.mode = riscos5_word(type->type, alpha_bits ? uint32(MODE_FLAG_ALPHA) : 0u,
                              riscos5_eigen_of(dpi.x, dpi.y), s.mask == mask_kind::alpha);
    else
        s.mode = new_format_mode(depth, uint32(std::clamp(dpi.x, 1.0, double(max_sprite_dpi))),
                                 uint32(std::clamp(dpi.y, 1.0, double(max_sprite_dpi))),
                                 s.mask == mask_kind::alpha);
    // Judged once more with the final figures. A given or standard palette was not judged during
    // the survey, and the picture's own may have brought more entries than its shown colours need.
    if (result r = judge(rows, s.bpp, uint32(s.palette.size()), s.mask, false); r.what != outcome::ok)
        return r;
    if (result r = out.start(s); r.what != outcome::ok) return r;

    std::vector<uint32> values;
    std::vector<uint8> mask;
    std::unique_ptr<PaletteMapping> mapping;
    try {
        values.resize(width);
        if (s.mask != mask_kind::none) mask.resize(width);
        if (!mapped.empty()) mapping = std::make_unique<PaletteMapping>(mapped, form.dither, width);
    } catch (const std::bad_alloc&) {
        return fail(outcome::no_memory, in_name);
    }
    return walk_picture_rows(in, rows, false, [&](uint32 y, const uint8* row, bool) -> result {
        // The buffer serves every row, so it is cleared to give hidden pixels the value 0 and not
        // one from the row before.
        std::fill(values.begin(), values.end(), 0u);
        for (uint32 x = 0; x < width; ++x) shown[x] = shows(row[size_t(x) * channels + alpha_at]);
        if (!palette_kind) {
            for (uint32 x = 0; x < width; ++x) {
                if (!shown[x]) continue;
                values[x] = packed_pixel(row + size_t(x) * channels, *type, alpha_bits);
            }
        } else if (mapping == nullptr) {
            uint32 last = no_colour, value = 0;
            for (uint32 x = 0; x < width; ++x) {
                if (!shown[x]) continue;
                const uint32 colour = packed_colour(row + size_t(x) * channels);
                // operator[] would add a missing colour as 0, but the survey met each shown pixel
                // by the same test, and the check on the colour count has ruled out a list cut
                // short.
                if (colour != last) last = colour, value = index[colour];
                values[x] = value;
            }
        } else {
            mapping->Row(row, shown.data(), width, values.data());
        }
        // Without a mask the vector is empty and the loop does nothing. An alpha form stores the
        // alpha itself, the others 255 or 0.
        for (size_t x = 0; x < mask.size(); ++x)
            mask[x] = form.alpha ? row[x * channels + alpha_at] : shown[x] ? 255 : 0;
        return out.row(y, values.data(), mask.empty() ? nullptr : mask.data());
    });
}

} // namespace

// Gathers the sprite as one value a pixel, with mask values in an array beside them. It is built
// in a local image, so `*out` is replaced only on success.
result make_sprite(const picture& in, const sprite_form& form, const std::string& name,
                   const std::string& in_name, sprite_image* out, const form_terms& terms)
{
    picture_rows rows = rows_of(in);
    sprite_image s;
    sprite_sink sink;
    sink.start = [&](const sprite_image& made) {
        s = made;
        const size_t count = size_t(made.width) * made.height;
        try {
            s.pixels.assign(count, 0);
            if (made.mask != mask_kind::none) s.mask_values.assign(count, 0);
        } catch (const std::bad_alloc&) {
            return fail(outcome::no_memory, in_name);
        }
        return result{};
    };
    // Nothing is charged for the sprite here, and the budget passed below is an empty one.
    sink.keeps = [](uint64, uint64) { return uint64(0); };
    sink.row = [&](uint32 y, const uint32* values, const uint8* mask) {
        std::copy_n(values, s.width, s.pixels.data() + size_t(y) * s.width);
        if (mask != nullptr) std::copy_n(mask, s.width, s.mask_values.data() + size_t(y) * s.width);
        return result{};
    };
    if (result r = make_from_rows(rows, form, name, in_name, {}, sink, terms); r.what != outcome::ok)
        return r;
    *out = std::move(s);
    return {};
}

// Packs the sprite straight into `*out`, starting at byte `at`. After a failure the whole vector
// is emptied, including what stood before `at`.
result make_sprite_bytes(picture_rows& in, const sprite_form& form, const std::string& name,
                         const std::string& in_name, const making_budget& budget, size_t at,
                         std::vector<unsigned char>* out, std::string* description, const form_terms& terms)
{
    sprite_image made;
    sprite_sink sink;
    sink.start = [&](const sprite_image& form_made) {
        // Kept for the row callback, which needs the form to place each row, and for the
        // description at the end.
        made = form_made;
        return named(begin_sprite(made, at, out), in_name);
    };
    // The whole sprite stays in memory, once for each copy the budget counts.
    sink.keeps = [&budget](uint64 bytes, uint64) { return saturated_product(bytes, budget.copies); };
    sink.row = [&](uint32 y, const uint32* values, const uint8* mask) {
        put_sprite_row(made, y, values, mask, out->data() + at);
        return result{};
    };
    if (result r = make_from_rows(in, form, name, in_name, budget, sink, terms); r.what != outcome::ok) {
        // Swapping with an empty vector gives the memory back, which clear() would not.
        std::vector<unsigned char>().swap(*out);
        return r;
    }
    if (description != nullptr) *description = describe_sprite(made);
    return {};
}

// Writes the header part and then each image row as it is made. The mask lies after the image in a
// sprite but its values come along with the rows, so it alone is gathered in memory and written
// last.
result stream_sprite(picture_rows& in, const sprite_form& form, const std::string& name,
                     const std::string& in_name, const making_budget& budget,
                     const std::function<bool(uint64 size)>& begin,
                     const std::function<bool(const void* bytes, size_t size)>& write,
                     std::string* description, const form_terms& terms)
{
    sprite_image made;
    sprite_layout layout;
    std::vector<unsigned char> row, mask_plane;
    const result unwritten = fail(outcome::write_failed, in_name, "the sprite could not be written");
    sprite_sink sink;
    // Only the mask is held until the end, so only it counts against the budget.
    sink.keeps = [](uint64, uint64 mask_bytes) { return mask_bytes; };
    sink.start = [&](const sprite_image& form_made) -> result {
        made = form_made;
        layout = layout_of(made);
        try {
            // One buffer serves first for everything before the image and then for each image row,
            // so it takes the larger of the two sizes.
            row.resize(std::max<size_t>(layout.image_offset, size_t(layout.image_row)));
            mask_plane.resize(size_t(layout.mask_row * made.height));
        } catch (const std::bad_alloc&) {
            return fail(outcome::no_memory, in_name);
        }
        put_sprite_header(made, row.data());
        // `begin` learns the full size before any byte is written, and if it refuses, nothing is.
        if (!begin(layout.size) || !write(row.data(), layout.image_offset)) return unwritten;
        return {};
    };
    sink.row = [&](uint32 y, const uint32* values, const uint8* mask) -> result {
        put_image_row(made, values, row.data());
        // Each mask row has its own place in the plane: with rows of 8 bytes, row 3 starts at byte
        // 24.
        if (mask != nullptr) put_mask_row(made, mask, mask_plane.data() + size_t(layout.mask_row) * y);
        return write(row.data(), size_t(layout.image_row)) ? result{} : unwritten;
    };
    if (result r = make_from_rows(in, form, name, in_name, budget, sink, terms); r.what != outcome::ok)
        return r;
    // An empty plane means a sprite without a mask, which ends with its last image row.
    if (!mask_plane.empty() && !write(mask_plane.data(), mask_plane.size())) return unwritten;
    if (description != nullptr) *description = describe_sprite(made);
    return {};
}
