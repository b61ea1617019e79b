// SPDX-License-Identifier: MIT
#include "sprite_saving.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "sprite_extent.h"
#include "sprite_file.h"

namespace {

// Succeeds only when strtol consumes the whole text, so "16x" and "" fail, and `out` is left as it
// was on failure. Leading blanks and a sign get through, as strtol takes them.
bool parse_whole(const std::string& text, long* out)
{
    char* end = nullptr;
    // strtol reports an overflow through errno and never clears it, so a value left by an earlier
    // call would refuse a good number.
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0) return false;
    *out = n;
    return true;
}

result unsupported(const std::string& why)
{
    return unnamed(outcome::unsupported, why);
}

// The words are matched exactly, so "Yes" is refused. `out` changes only when one of them matches.
result parse_yes(const std::string& value, bool* out, const std::string& key)
{
    if (value == "yes" || value == "1" || value == "true") return *out = true, result{};
    if (value == "no" || value == "0" || value == "false") return *out = false, result{};
    return unsupported(key + " is yes or no, not " + value);
}

} // namespace

result set_form_option(const std::string& key, const std::string& value, sprite_form* form)
{
    long n = 0;
    if (key == "depth") {
        // Only the range is tested, so 3 gets through here; whether the depth can be made is not
        // decided in this function.
        if (!parse_whole(value, &n) || n < 1 || n > 32) return unsupported("depth is 1, 2, 4, 8, 16 or 32");
        form->depth = uint32(n);
        return {};
    }
    if (key == "mode") {
        if (!parse_whole(value, &n) || n < 0 || n > 28)
            return unsupported("mode is a screen mode from 0 to 28");
        form->mode = int32(n);
        return {};
    }
    if (key == "dpi") {
        // "90x45" splits into 90 and 45. Without an 'x' both halves parse the whole text, so "90"
        // gives 90 by 90. "90x" leaves an empty second half, which parse_whole refuses.
        const size_t by = value.find('x');
        long y = 0;
        if (!parse_whole(value.substr(0, by), &n) ||
            !parse_whole(by == std::string::npos ? value : value.substr(by + 1), &y) || n < 1 || y < 1 ||
            n > long(max_sprite_dpi) || y > long(max_sprite_dpi))
            return unsupported("dpi is X or XxY, each from 1 to " + std::to_string(max_sprite_dpi));
        // Both numbers are stored only once both have passed, so a refused value leaves the form's
        // dpi untouched.
        form->x_dpi = uint32(n);
        form->y_dpi = uint32(y);
        return {};
    }
    if (key == "palette") {
        if (value != "default") return unsupported("palette is default (the depth's own colours)");
        form->palette = palette_choice::standard;
        return {};
    }
    if (key == "dither") return parse_yes(value, &form->dither, key);
    if (key == "alpha") return parse_yes(value, &form->alpha, key);
    // The savers take "name" beside the form.
    return unsupported("no option " + key + " (depth, mode, dpi, palette, dither, alpha, name)");
}

// Works on bytes, not characters: a letter encoded as two bytes from 0x80 up becomes two
// underscores. "My Pic" gives "my_pic".
std::string sprite_name_from(const std::string& text)
{
    std::string name;
    for (char c : text) {
        if (name.size() == sprite_name_chars) break;
        const unsigned char u = static_cast<unsigned char>(c);
        name += u > ' ' && u < 127 ? char(std::tolower(u)) : '_';
    }
    return name.empty() ? "sprite" : name;
}

result sprite_file_bytes(const sprite_area& area, const std::string& name, std::vector<unsigned char>* out)
{
    // Refused as too large whatever the reason, memory among them.
    if (result r = join_sprite_file(area, out); r.what != outcome::ok)
        return fail(outcome::too_large, name, r.detail);
    return {};
}

result save_sprite_file(picture_rows& in, const sprite_form& form, const std::string& name, uint64 budget,
                        const std::string& what, const form_terms& terms,
                        const std::function<bool(const void*, size_t)>& write, std::string* instead)
{
    making_budget allowed;
    allowed.most = budget;
    // Serves as the `begin` of stream_sprite, which calls it with the size before any sprite byte,
    // so the file's header goes out ahead of the sprite. A false from `write` passes through and
    // stops the making.
    const auto file_header = [&write](uint64 size) {
        unsigned char header[SPRITE_FILE_HEADER_SIZE];
        one_sprite_file_header(uint32(size), header);
        return write(header, sizeof header);
    };
    result r = stream_sprite(in, form, name, what, allowed, file_header, write, nullptr, terms);
    // The same form with only the palette changed. It is tested below, so that the second attempt
    // starts only if this form holds too, and is then used for that attempt.
    sprite_form nearest = form;
    nearest.palette = palette_choice::standard;
    // Too many colours for the depth is the one refusal of a form that
    // holds, made before a byte is written.
    if (r.what != outcome::unsupported || form.palette != palette_choice::own ||
        !form_problem(form).empty() || !form_problem(nearest).empty())
        return r;
    // Keeps what went wrong and drops the advice after the first "; ". With no "; " in the
    // message, find gives npos and the whole message is kept.
    const std::string reason = r.message.substr(0, r.message.find("; "));
    // Starts over from the file's header and reads `in` again. `instead` is set only if this
    // attempt succeeds; otherwise its own failure is returned.
    r = stream_sprite(in, nearest, name, what, allowed, file_header, write, nullptr, terms);
    if (r.what == outcome::ok && instead != nullptr)
        *instead = reason + "; each pixel written as the nearest of RISC OS's default colours of the depth";
    return r;
}
