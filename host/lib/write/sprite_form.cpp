// SPDX-License-Identifier: MIT
#include "sprite_form.h"

#include <algorithm>
#include <cmath>

#include "ModeWord.h"

namespace {

// The types whose pixels the writer packs: RGB in 16 or 32 bits.
bool written_rgb_type(const sprite_type_facts& t)
{
    return t.family == pixel_family::rgb && (t.bpp == 16 || t.bpp == 32);
}

bool riscos5_states(uint32 dpi)
{
    // Tries each factor the field can hold, the largest value included; the match is exact, so 100
    // dots per inch finds none.
    for (uint32 e = 0; e <= field_mask(RISCOS5_X_EIGEN); ++e)
        if (dpi_of_eigen_factor(e) == dpi) return true;
    return false;
}

// A depth some new-format sprite type has.
bool valid_depth(uint32 depth)
{
    // The depth is turned into a type and back, and only one that has a type returns as itself.
    // Types count from 1 and the table from 0, hence the subtraction.
    return uint32(bpp_of_new_mode[type_of_depth(depth) - 1]) == depth;
}

} // namespace

// The strings fill form_terms by position, so they must stay in the order of its fields.
const form_terms command_line_terms = {"--mode or --dpi", "--alpha", "a greater --depth", "--palette default",
                                       "--palette default --dither"};

// Reports the first rule broken. The order matters: later checks index tables, follow `rgb` and
// shift by the depth, relying on what the earlier ones have refused.
std::string form_problem(const sprite_form& form, const form_terms& terms)
{
    if (form.depth != 0 && !valid_depth(form.depth)) return "a depth is 1, 2, 4, 8, 16 or 32 bits";
    const sprite_type_facts* rgb = form.rgb_type != 0 ? sprite_type_facts_of(form.rgb_type) : nullptr;
    if (form.rgb_type != 0) {
        // An unknown type gives null and is refused here, before `rgb` is followed below.
        if (rgb == nullptr || !written_rgb_type(*rgb))
            return "the pixels are " + rgb_type_names() + " bits of alpha or transfer, blue, green and red";
        const std::string channels = rgb_type_name(*rgb, ":");
        if (form.mode >= 0) return "a screen mode's pixels are its own, not " + channels;
        if (form.depth != 0 && form.depth != rgb->bpp)
            return channels + " pixels take " + std::to_string(rgb->bpp) + " bits, not " +
                   std::to_string(form.depth);
        // The depth's own type goes in RISC OS 3.5's word, which states
        // any dots per inch; the others in RISC OS 5's.
        if (form.rgb_type != type_of_depth(rgb->bpp) && form.x_dpi != 0 &&
            !riscos5_states_dpi(form.x_dpi, form.y_dpi))
            return "RISC OS 5's " + channels + " sprites state 180, 90, 45 or 22 dots per inch, not " +
                   std::to_string(form.x_dpi) + " x " + std::to_string(form.y_dpi);
    }
    if (form.mode >= 0) {
        // The range is tested before the table is indexed; a negative entry marks a mode without a
        // depth.
        if (uint32(form.mode) > MAX_OLD_MODE || bpp_of_mode[form.mode] < 0)
            return "mode " + std::to_string(form.mode) +
                   " is no screen mode with a depth (0-28 but 3, 7 and 22)";
        const uint32 mode_depth = uint32(bpp_of_mode[form.mode]);
        // A greater depth is asked for more colours: in a screen mode only
        // its default ones, dithered, stand in for them.
        if (form.depth != 0 && form.depth != mode_depth)
            return "mode " + std::to_string(form.mode) + " has " + std::to_string(mode_depth) +
                   " bits a pixel, not " + std::to_string(form.depth) + ": leave the depth to the mode" +
                   (form.depth > mode_depth
                        ? ", and give " + terms.dithered + " for a picture of more colours than its " +
                              std::to_string(1u << mode_depth)
                        : std::string());
        // A y_dpi given alone passes here but is refused below, where one of the two being zero is
        // an error.
        if (form.x_dpi != 0)
            return "a screen mode states its own pixel shape; give " + terms.mode_or_dpi + ", not both";
        if (form.alpha)
            return "old-format sprites have no alpha mask; " + terms.alpha + " needs the new format";
    }
    if (form.x_dpi > max_sprite_dpi || form.y_dpi > max_sprite_dpi || (form.x_dpi == 0) != (form.y_dpi == 0))
        return "dots per inch run from 1 to " + std::to_string(max_sprite_dpi);
    // The mode decides first, then the RGB type, then the stated depth. Zero means the depth is
    // still open, and the palette checks below let that through.
    const uint32 depth = form.mode >= 0   ? uint32(bpp_of_mode[form.mode])
                         : rgb != nullptr ? rgb->bpp
                                          : form.depth;
    if (form.palette != palette_choice::own && depth > 8)
        return "only sprites of up to 8 bits have a palette";
    if (form.palette == palette_choice::given && (form.given.empty() || form.given.size() > PALETTE_SIZE))
        return "a palette holds 1 to 256 colours";
    // At 4 bits the limit is 1 << 4, so 17 colours are refused. With no depth yet, one is chosen
    // later to suit the palette.
    if (form.palette == palette_choice::given && depth != 0 && form.given.size() > (size_t(1) << depth))
        return "the palette has " + std::to_string(form.given.size()) + " colours, more than " +
               colours_held_by(depth);
    if (form.dither && form.palette == palette_choice::own)
        return "dithering goes with a default or given palette";
    return {};
}

// A lower bound that does not rely on form_problem having been called: a mode out of range or
// without a depth falls through to the next choice, and an open depth counts as 1 bit.
uint32 least_depth_of(const sprite_form& form)
{
    if (form.mode >= 0 && uint32(form.mode) <= MAX_OLD_MODE && bpp_of_mode[form.mode] > 0)
        return uint32(bpp_of_mode[form.mode]);
    if (const sprite_type_facts* rgb = sprite_type_facts_of(form.rgb_type); rgb != nullptr && rgb->bpp != 0)
        return rgb->bpp;
    return form.depth != 0 ? form.depth : 1;
}

const sprite_type_facts* rgb_type_named(const std::string& name)
{
    // Names are compared with what rgb_type_name prints, so what is listed is also what is
    // accepted. The pointer returned is into the table and is not the caller's to free.
    for (const sprite_type_facts& t : sprite_types)
        if (written_rgb_type(t) && rgb_type_name(t) == name) return &t;
    return nullptr;
}

std::string rgb_type_name(const sprite_type_facts& type, const char* between)
{
    std::string name = type.top_bits != 0 ? std::to_string(type.top_bits) + between : std::string();
    // Channels are stored from the lowest bits up, so they are read backwards to name the top ones
    // first. The test comes before the decrement, so `c` runs down to 0, where no separator
    // follows.
    for (size_t c = std::size(type.channel_bits); c-- > 0;)
        name += std::to_string(type.channel_bits[c]) + (c > 0 ? between : "");
    return name;
}

std::string rgb_type_names()
{
    std::vector<std::string> names;
    for (const sprite_type_facts& t : sprite_types)
        if (written_rgb_type(t)) names.push_back(rgb_type_name(t));
    std::string text;
    // The first name has nothing before it and the last of several has " or ", so a single name
    // stands alone.
    for (size_t k = 0; k < names.size(); ++k)
        text += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + names[k];
    return text;
}

bool riscos5_states_dpi(uint32 x_dpi, uint32 y_dpi)
{
    return riscos5_states(x_dpi) && riscos5_states(y_dpi);
}

mode_eigen riscos5_eigen_of(double x_dpi, double y_dpi)
{
    // The nearest factor, as a power of two.
    const auto eigen = [](double dpi) {
        // Each halving of the dots per inch raises the factor by one. Raising `dpi` to at least 1
        // keeps the division and the logarithm finite for a density of zero.
        const double e = std::round(std::log2(EIGEN_UNITS_PER_INCH / std::max(dpi, 1.0)));
        // Clamped before the cast, because a very fine density gives a negative factor that uint8
        // could not hold.
        return uint8(std::clamp(e, 0.0, double(field_mask(RISCOS5_X_EIGEN))));
    };
    return {eigen(x_dpi), eigen(y_dpi)};
}

std::string colours_held_by(uint32 depth)
{
    return "the " + std::to_string(1u << depth) + " that " + std::to_string(depth) +
           (depth == 1 ? " bit a pixel holds" : " bits a pixel hold");
}

std::string describe_sprite(const sprite_image& s)
{
    std::string text = std::to_string(s.width) + " x " + std::to_string(s.height) + " pixels, " +
                       std::to_string(s.bpp) + (s.bpp == 1 ? " bit" : " bits");
    word_reading word;
    // Old mode numbers are tested first, so that only the others are read as mode words. Channel
    // layout is told just for RISC OS 5's word; the rest state only their dots per inch.
    if (is_old_mode(s.mode)) {
        text += ", mode " + std::to_string(s.mode);
    } else if (read_mode_word(s.mode, &word).which == rule::none && word.riscos5) {
        text += " " + rgb_type_name(word.pixels, ":") + (word.alpha ? " with alpha" : "") + ", " +
                std::to_string(word.x_dpi) + " x " + std::to_string(word.y_dpi) + " dpi, RISC OS 5";
    } else {
        text +=
            ", " + std::to_string(mode_x_dpi(s.mode)) + " x " + std::to_string(mode_y_dpi(s.mode)) + " dpi";
    }
    // At up to 8 bits an empty palette means the default one; above that nothing is said of it.
    if (!s.palette.empty())
        text += ", " + std::to_string(s.palette.size()) + "-colour palette";
    else if (s.bpp <= 8)
        text += ", default palette";
    switch (s.mask) {
    case mask_kind::none:
        break;
    case mask_kind::alpha:
        text += ", alpha mask";
        break;
    default:
        text += ", mask";
        break;
    }
    return text;
}
