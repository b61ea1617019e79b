// SPDX-License-Identifier: MIT
#include "sprite_form.h"

#include "ModeWord.h"

namespace {

// A depth some new-format sprite type has.
bool valid_depth(uint32 depth)
{
    return uint32(bpp_of_new_mode[type_of_depth(depth) - 1]) == depth;
}

} // namespace

const form_terms command_line_terms = {"--mode or --dpi", "--alpha", "a greater --depth", "--palette default",
                                       "--palette default --dither"};

std::string form_problem(const sprite_form& form, const form_terms& terms)
{
    if (form.depth != 0 && !valid_depth(form.depth)) return "a depth is 1, 2, 4, 8, 16 or 32 bits";
    if (form.mode >= 0) {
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
        if (form.x_dpi != 0)
            return "a screen mode states its own pixel shape; give " + terms.mode_or_dpi + ", not both";
        if (form.alpha)
            return "old-format sprites have no alpha mask; " + terms.alpha + " needs the new format";
    }
    if (form.x_dpi > max_sprite_dpi || form.y_dpi > max_sprite_dpi || (form.x_dpi == 0) != (form.y_dpi == 0))
        return "dots per inch run from 1 to " + std::to_string(max_sprite_dpi);
    const uint32 depth = form.mode >= 0 ? uint32(bpp_of_mode[form.mode]) : form.depth;
    if (form.palette != palette_choice::own && depth > 8)
        return "only sprites of up to 8 bits have a palette";
    if (form.palette == palette_choice::given && (form.given.empty() || form.given.size() > PALETTE_SIZE))
        return "a palette holds 1 to 256 colours";
    if (form.palette == palette_choice::given && depth != 0 && form.given.size() > (size_t(1) << depth))
        return "the palette has " + std::to_string(form.given.size()) + " colours, more than " +
               colours_held_by(depth);
    if (form.dither && form.palette == palette_choice::own)
        return "dithering goes with a default or given palette";
    return {};
}

uint32 least_depth_of(const sprite_form& form)
{
    if (form.mode >= 0 && uint32(form.mode) <= MAX_OLD_MODE && bpp_of_mode[form.mode] > 0)
        return uint32(bpp_of_mode[form.mode]);
    return form.depth != 0 ? form.depth : 1;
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
    if (is_old_mode(s.mode)) {
        text += ", mode " + std::to_string(s.mode);
    } else {
        text +=
            ", " + std::to_string(mode_x_dpi(s.mode)) + " x " + std::to_string(mode_y_dpi(s.mode)) + " dpi";
    }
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
