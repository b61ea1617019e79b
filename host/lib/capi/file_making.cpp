// SPDX-License-Identifier: MIT
#include "file_making.h"

#include <cstring>
#include <memory>

#include <CheckedSize.h>

#include "counted.h"
#include "sprite_area.h"
#include "sprite_file.h"

namespace capi {

namespace {

// Converts the C interface's plain records into the sprite writer's own types, and edits files
// held as a list of sprites. For making, `form_of` checks the options and `picture_sprite` then
// copies the pixels and hands them to the writer. For changing, `editable_area` splits the file
// first, and `remove_sprite` and `rename_sprite` work on the resulting `sprite_area`. Editing
// refusals are worded through the `edit_words` passed in, so the same checks serve hosts with
// different messages.
const char options_label[] = "options";

} // namespace

// `out` is reset first, so a null `in` yields the defaults. A refusal can leave it partly filled,
// so use it only when the result is ok.
result form_of(const mirvane_form* in, const form_terms& terms, sprite_form* out)
{
    *out = {};
    if (in == nullptr) return {};
    out->depth = in->depth;
    out->mode = in->mode;
    out->x_dpi = in->x_dpi;
    out->y_dpi = in->y_dpi;
    switch (in->palette) {
    case MIRVANE_PALETTE_OWN:
        break;
    case MIRVANE_PALETTE_DEFAULT:
        out->palette = palette_choice::standard;
        break;
    case MIRVANE_PALETTE_GIVEN:
        out->palette = palette_choice::given;
        // Must come before the loop, which trusts the count as the number of RGB triples to read
        // from `palette_rgb`.
        if (in->palette_entries > PALETTE_SIZE)
            return fail(outcome::unsupported, options_label, "a palette holds 1 to 256 colours");
        for (uint32 k = 0; k < in->palette_entries; ++k)
            out->given.push_back(
                {in->palette_rgb[k * 3], in->palette_rgb[k * 3 + 1], in->palette_rgb[k * 3 + 2]});
        break;
    default:
        return fail(outcome::unsupported, options_label,
                    "the palette is the picture's own, the default or given");
    }
    out->dither = in->dither != 0;
    out->alpha = in->alpha != 0;
    switch (in->pixels) {
    case MIRVANE_PIXELS_KEEP_SHAPE:
        break;
    case MIRVANE_PIXELS_AS_IS:
        out->pixels = pixel_fit::as_is;
        break;
    default:
        return fail(outcome::unsupported, options_label, "pixels is keep-shape (0) or as-is (1)");
    }
    // Each option has been converted by now, so this judges the form as a whole, including options
    // that are valid alone but may not go together.
    if (const std::string why = form_problem(*out, terms); !why.empty())
        return fail(outcome::unsupported, options_label, why);
    return {};
}

// The caller's pixels are copied into a `picture` with no gaps between rows, so padding in the
// source never reaches the writer.
result picture_sprite(const mirvane_picture& p, const std::string& name, const std::string& label,
                      const sprite_form& form, const form_terms& terms, std::vector<unsigned char>* out)
{
    // Null pixels are a misuse only when there is something to read; a picture with a zero width
    // or height may come without them.
    if (p.rgba == nullptr && p.width > 0 && p.height > 0) return misuse(label.c_str(), "pixels");
    const uint64 row = uint64(p.width) * 4;
    const uint64 stride = p.stride != 0 ? p.stride : row;
    uint64 bytes = 0;
    // A stride below the row length would make rows overlap. Zero has already been replaced by the
    // tight row length, so it passes.
    if (stride < row) return fail(outcome::unsupported, label, "its rows lie closer than their width");
    // Checked before the resize: the product may overflow 64 bits, or fit them and still exceed
    // `size_t` on a 32-bit host.
    if (!size_mul(row, p.height, &bytes) || bytes > SIZE_MAX)
        return fail(outcome::too_large, label, "the picture is larger than memory");
    picture pic;
    pic.image.width = p.width;
    pic.image.height = p.height;
    pic.image.pixels.resize(size_t(bytes));
    // With width 3 and stride 16 a row is 12 bytes, so row 2 is read from byte 32 and stored at
    // byte 24. The `bytes > 0` test skips the copy for an empty picture, whose pixel pointer may
    // be null.
    for (uint32 y = 0; y < p.height && bytes > 0; ++y)
        std::memcpy(pic.image.pixels.data() + size_t(y * row), p.rgba + size_t(y * stride), size_t(row));
    // A density that is not positive is stored as 0.
    pic.x_density = p.x_density > 0 ? p.x_density : 0;
    pic.y_density = p.y_density > 0 ? p.y_density : 0;
    pic.per_inch = p.per_inch != 0;
    if (p.palette_entries > PALETTE_SIZE)
        return fail(outcome::unsupported, label, "an indexed picture holds at most 256 colours");
    // Colours are packed with red in the lowest byte: 0x10, 0x20, 0x30 becomes 0x302010. Without a
    // palette pointer the count is ignored and the list stays empty.
    if (p.palette_rgb != nullptr)
        for (uint32 k = 0; k < p.palette_entries; ++k)
            pic.palette.push_back(uint32(p.palette_rgb[k * 3]) | uint32(p.palette_rgb[k * 3 + 1]) << 8 |
                                  uint32(p.palette_rgb[k * 3 + 2]) << 16);
    picture_rows rows = rows_of(pic);
    return make_sprite_bytes(rows, form, name, label, {}, 0, out, nullptr, terms);
}

bool holds_name(const std::vector<std::vector<unsigned char>>& sprites, const std::string& name)
{
    for (const auto& sprite : sprites)
        if (same_sprite_name(name_of_sprite(sprite), name)) return true;
    return false;
}

// The initialisers are matched by position to the fields of `edit_words`: unsplit, trailing,
// no_sprite, taken. The lambdas must stay without captures to convert to plain function pointers.
const edit_words c_words = {
    [](const std::string& label, const std::string& why) {
        return fail(outcome::unreadable, label,
                    "not a sprite file that can be changed without losing part of it (" + why + ")");
    },
    [](const std::string& label, size_t bytes) {
        return fail(outcome::unreadable, label,
                    counted(bytes, "byte follows", "bytes follow") +
                        " its last sprite, which changing it would lose");
    },
    [](const std::string& label, const std::string& name) {
        return fail(outcome::unsupported, label, "holds no sprite named " + name);
    },
    [](const std::string& label, const std::string& wanted, const std::string&) {
        return fail(outcome::unsupported, label, "already holds a sprite named " + wanted);
    },
};

// `out` is written only on success, when the caller takes ownership of the area; on a refusal the
// `unique_ptr` frees it.
result read_area(const unsigned char* data, size_t size, const std::string& label, mirvane_area** out)
{
    auto area = std::make_unique<mirvane_area>();
    area->label = label;
    if (result r = editable_area(data, size, label, c_words, &area->area); r.what != outcome::ok) return r;
    *out = area.release();
    return {};
}

result editable_area(const unsigned char* data, size_t size, const std::string& label,
                     const edit_words& words, sprite_area* out)
{
    // Only the reason survives from the splitter's result; the outcome code is the one the host's
    // words choose.
    if (const result r = split_sprite_file(data, size, out); r.what != outcome::ok)
        return words.unsplit(label, r.detail);
    // The split itself can succeed with bytes left over. They are refused here because the area
    // does not keep them, and writing it back would drop them.
    if (out->dropped != 0) return words.trailing(label, out->dropped);
    return {};
}

result remove_sprite(sprite_area* area, const std::string& name, const std::string& label,
                     const edit_words& words)
{
    const long at = find_sprite(*area, name);
    if (at < 0) return words.no_sprite(label, printable_name(name));
    // Later sprites move down one place, so indices taken before the removal no longer hold: after
    // removing sprite 1 of 3, the old sprite 2 is at 1.
    area->sprites.erase(area->sprites.begin() + at);
    return {};
}

result rename_sprite(sprite_area* area, const std::string& from, const std::string& to,
                     const std::string& from_label, const std::string& to_label, const edit_words& words)
{
    const long at = find_sprite(*area, from);
    if (at < 0) return words.no_sprite(from_label, printable_name(from));
    const long taken = find_sprite(*area, to);
    // Finding the sprite itself is no clash, which lets a rename change only the case, as from
    // "tree" to "TREE". Both refusals come before the name is set, so a refused rename leaves the
    // area unchanged.
    if (taken >= 0 && taken != at)
        return words.taken(to_label, printable_name(to),
                           printable_name(name_of_sprite(area->sprites[size_t(taken)])));
    set_sprite_name(&area->sprites[size_t(at)], to);
    return {};
}

} // namespace capi
