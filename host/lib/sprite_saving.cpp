// SPDX-License-Identifier: MIT
#include "sprite_saving.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "decode.h"
#include "sprite_area.h"

namespace {

// The text must be a number from end to end: strtol has to stop at the terminator, so "12x" is
// refused, and so is empty text, which strtol would read as 0. `out` is left alone on failure.
bool parse_whole(const std::string& text, long* out)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0) return false;
    *out = n;
    return true;
}

bool parse_yes(const std::string& value, bool* out, std::string* why, const std::string& key)
{
    if (value == "yes" || value == "1" || value == "true") return *out = true, true;
    if (value == "no" || value == "0" || value == "false") return *out = false, true;
    *why = key + " is yes or no, not " + value;
    return false;
}

// Bytes a pixel takes while a sprite is made and written, at most: the
// reshaped picture, its value, whether it shows, its mask value, and its
// share of the sprite's bytes at 32 bits with a mask.
constexpr uint64 bytes_a_pixel = 4 + 4 + 1 + 1 + 4 + 1;

} // namespace

// Each value is checked before it is stored, so a refused option leaves the form as it was and
// only fills `why`.
bool set_form_option(const std::string& key, const std::string& value, sprite_form* form, std::string* why)
{
    long n = 0;
    if (key == "depth") {
        if (!parse_whole(value, &n) || n < 1 || n > 32) return *why = "depth is 1, 2, 4, 8, 16 or 32", false;
        form->depth = uint32(n);
        return true;
    }
    if (key == "mode") {
        if (!parse_whole(value, &n) || n < 0 || n > 28)
            return *why = "mode is a screen mode from 0 to 28", false;
        form->mode = int32(n);
        return true;
    }
    if (key == "dpi") {
        const size_t by = value.find('x');
        long y = 0;
        // Without an 'x' both halves are parsed from the whole value, so "90" gives 90 by 90,
        // while "90x45" gives 90 and 45. "90x" fails on its empty second half.
        if (!parse_whole(value.substr(0, by), &n) ||
            !parse_whole(by == std::string::npos ? value : value.substr(by + 1), &y) || n < 1 || y < 1 ||
            n > long(max_sprite_dpi) || y > long(max_sprite_dpi))
            return *why = "dpi is X or XxY, each from 1 to " + std::to_string(max_sprite_dpi), false;
        form->x_dpi = uint32(n);
        form->y_dpi = uint32(y);
        return true;
    }
    if (key == "palette") {
        if (value != "default") return *why = "palette is default (the depth's own colours)", false;
        form->palette = palette_choice::standard;
        return true;
    }
    if (key == "dither") return parse_yes(value, &form->dither, why, key);
    if (key == "alpha") return parse_yes(value, &form->alpha, why, key);
    *why = "no option " + key + " (depth, mode, dpi, palette, dither, alpha)";
    return false;
}

std::string sprite_name_from(const std::string& text)
{
    std::string name;
    for (char c : text) {
        if (name.size() == sprite_name_chars) break;
        // Unsigned, so that bytes from 128 up fail the test below and tolower never gets a
        // negative value. "My Pic" becomes "my_pic"; a two-byte UTF-8 letter becomes two
        // underscores.
        const unsigned char u = static_cast<unsigned char>(c);
        name += u > ' ' && u < 127 ? char(std::tolower(u)) : '_';
    }
    return name.empty() ? "sprite" : name;
}

// At 15 bytes a pixel, 100 x 100 comes to 150,000 bytes, plus the fixed room for the headers and
// the largest palette.
uint64 saving_bytes(uint64 width, uint64 height)
{
    return width * height * bytes_a_pixel + SPRITE_FILE_HEADER_SIZE + SPRITE_PALETTE_OFFSET +
           SPRITE_MAX_PALETTE_BYTES;
}

result save_sprite_file(const picture& in, const sprite_form& form, const std::string& name, uint64 budget,
                        const std::string& what, std::vector<unsigned char>* out)
{
    sprite_extent extent;
    // The budget is tested on the size the sprite will have, not the picture's, since repeated
    // rows can make it taller.
    made_size(in, form, &extent.width, &extent.height);
    if (result r = within_budget(extent, saving_bytes(extent.width, extent.height), budget, what);
        r.what != outcome::ok)
        return r;
    sprite_image sprite;
    if (result r = make_sprite(in, form, name, what, &sprite); r.what != outcome::ok) return r;
    sprite_area area;
    std::string why;
    try {
        area.sprites.emplace_back();
    } catch (const std::bad_alloc&) {
        return fail(outcome::no_memory, what);
    }
    if (!write_sprite(sprite, &area.sprites[0], &why)) return fail(outcome::too_large, what, why);
    // The made sprite is dropped once its contents are in `area`, so that it does not take up
    // memory beside the joined file.
    sprite = {};
    if (!join_sprite_file(area, out, &why)) return fail(outcome::too_large, what, why);
    return {};
}
