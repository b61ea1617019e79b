// SPDX-License-Identifier: MIT
#include "common_form.h"

#include <cmath>
#include <unordered_map>

#include "pixel_shape.h"
#include "sprite_file.h"
#include "sprite_info.h"

// Tallies the mode words of the sprites whose headers can be read and turns the commonest into a
// form: an old mode by its number, the new format by depth, dots per inch and alpha. The caller's
// form is written only on success. form_density goes on from such a form to its dots per inch.
bool common_form(const sprite_area& area, sprite_form* form)
{
    // Counted by the header's words alone: the palettes are never read.
    std::unordered_map<uint32, size_t> counts;
    uint32 most = 0;
    size_t most_count = 0;
    sprite_info most_info;
    for (const std::vector<unsigned char>& sprite : area.sprites) {
        const sprite_entry entry{0, 0, uint32(std::min<size_t>(sprite.size(), SPRITE_PALETTE_OFFSET)), {}};
        sprite_info info;
        if (!read_sprite_info(sprite.data(), entry.size, entry, &info)) continue;
        const size_t count = ++counts[info.mode];
        // Strictly more, so in a tie the mode that reached the top count first stays: 12, 15, 15,
        // 12 gives 15.
        if (count > most_count) {
            most = info.mode;
            most_count = count;
            most_info = info;
        }
    }
    if (most_count == 0) return false;
    sprite_form made;
    if (!most_info.new_format) {
        made.mode = int32(most);
    } else {
        // A negative bpp becomes 0 here rather than wrapping to a huge unsigned depth.
        made.depth = uint32(std::max<int32>(0, most_info.bpp));
        made.x_dpi = uint32(std::lround(most_info.shape.x_dpi));
        made.y_dpi = uint32(std::lround(most_info.shape.y_dpi));
        made.alpha = most_info.mask == mask_kind::alpha;
    }
    // A mode that names no depth, or a depth or resolution no sprite is
    // made in, is no form to match.
    if (made.mode < 0 && (made.depth == 0 || made.x_dpi == 0 || made.y_dpi == 0)) return false;
    if (!form_problem(made).empty()) return false;
    *form = made;
    return true;
}

void form_density(const sprite_form& form, double* x, double* y)
{
    *x = *y = 0;
    // An old mode's density comes from its pixel shape; otherwise one resolution of 0 leaves both
    // results 0.
    if (form.mode >= 0) {
        const pixel_shape shape = pixel_shape_of(uint32(form.mode));
        *x = shape.x_dpi;
        *y = shape.y_dpi;
    } else if (form.x_dpi != 0 && form.y_dpi != 0) {
        *x = form.x_dpi;
        *y = form.y_dpi;
    }
}
