// SPDX-License-Identifier: MIT
// The web host's making: pictures made into a sprite file, files changed
// as the command line's file commands change them, by the C interface's
// making (host/lib/capi) in the words JavaScript's callers know their
// arguments by; and an RGBA image written as PNG.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <CheckedSize.h>
#include <emscripten/emscripten.h>

#include "bitmap_png.h"
#include "capi_support.h"
#include "file_making.h"
#include "sprite_saving.h"
#include "web_module.h"

// Pictures as index.js lays them out, `count` of each: names as UTF-8 of
// their sizes (a NUL in one a byte of it), widths, heights, RGBA pixels
// not premultiplied.
struct web_pictures {
    uint32 count;
    const char* const* names;
    const uint32* name_sizes;
    const uint32* widths;
    const uint32* heights;
    const uint8* const* pixels;
};

namespace {

// encode()'s options as its callers write them.
const form_terms web_terms = {"mode or dpi", "alpha", "a greater depth", "palette: 'default'",
                              "palette: 'default' with dither: true"};

// What an edit refuses, naming the caller's arguments.
result unsplit(const std::string& label, const std::string& why)
{
    return fail(outcome::not_sprite, label, why);
}

result trailing(const std::string& label, size_t bytes)
{
    return fail(outcome::unsupported, label,
                std::to_string(bytes) + (bytes == 1 ? " byte follows" : " bytes follow") +
                    " its last sprite, which changing it would lose");
}

const capi::edit_words removing = {
    unsplit,
    trailing,
    [](const std::string& label, const std::string& name) {
        return fail(outcome::unsupported, label,
                    "the file holds no sprite named " + name + "; nothing was removed");
    },
    nullptr,
};

const capi::edit_words renaming = {
    unsplit,
    trailing,
    [](const std::string& label, const std::string& name) {
        return fail(outcome::unsupported, label, "the file holds no sprite named " + name);
    },
    [](const std::string& label, const std::string&, const std::string& held) {
        return fail(outcome::unsupported, label, "the file holds another sprite named " + held);
    },
};

// What of the caller's arguments a refusal is about, for JavaScript to
// throw the error it throws for a bad argument; none for a picture that
// cannot be made as asked.
enum class web_argument : int32 { none, options, name };

// A refusal of the caller's argument `which`.
struct web_refusal {
    result r;
    web_argument which = web_argument::none;
};

web_refusal refused(web_argument which, result r)
{
    return {std::move(r), which};
}

// The form `in` asks for, as index.js set its fields: numbers, never text
// to parse, so that no value can stand for another option. Each field is
// judged here again, whatever JavaScript let through.
web_refusal form_of(const web_form& in, sprite_form* form)
{
    const auto bad = [](const std::string& why) {
        return refused(web_argument::options, fail(outcome::unsupported, "options", why));
    };
    if (in.mode < -1) return bad("mode " + std::to_string(in.mode) + " is no screen mode");
    if (in.palette < 0 || in.palette > 2) return bad("palette is 'default', colours or not given");
    // More than a palette holds is refused before any is read.
    if (in.palette == 2 && in.colour_count > PALETTE_SIZE) return bad("a palette holds 1 to 256 colours");
    if ((in.dither != 0 && in.dither != 1) || (in.alpha != 0 && in.alpha != 1))
        return bad("dither and alpha are true or false");
    if (in.pixels != MIRVANE_PIXELS_KEEP_SHAPE && in.pixels != MIRVANE_PIXELS_AS_IS)
        return bad("pixels is 'as-is' or 'keep-shape'");
    mirvane_form asked = {};
    asked.depth = in.depth;
    asked.mode = in.mode;
    asked.x_dpi = in.x_dpi;
    asked.y_dpi = in.y_dpi;
    asked.palette = in.palette;
    if (in.palette == MIRVANE_PALETTE_GIVEN) {
        asked.palette_entries = in.colour_count;
        std::copy_n(in.colours, size_t(in.colour_count) * 3, asked.palette_rgb);
    }
    asked.dither = in.dither;
    asked.alpha = in.alpha;
    asked.pixels = in.pixels;
    if (result r = capi::form_of(&asked, web_terms, form); r.what != outcome::ok)
        return refused(web_argument::options, r);
    return {};
}

// Every picture made a sprite in `form`, each the bytes a file holds of
// it, in `made`; two of one name are refused.
web_refusal make_pictures(const web_pictures& in, const sprite_form& form,
                          std::vector<std::vector<unsigned char>>* made)
{
    for (uint32 i = 0; i < in.count; ++i) {
        const std::string label = "sprites[" + std::to_string(i) + "].name";
        std::string name;
        if (result r = sprite_name_of_text(std::string(in.names[i], in.name_sizes[i]), &name);
            r.what != outcome::ok)
            return refused(web_argument::name, named(r, label));
        if (capi::holds_name(*made, name))
            return refused(web_argument::name,
                           fail(outcome::unsupported, label, "two sprites of one name, whatever its case"));
        mirvane_picture picture = {};
        picture.width = in.widths[i];
        picture.height = in.heights[i];
        picture.rgba = in.pixels[i];
        made->emplace_back();
        if (result r =
                capi::picture_sprite(picture, name, printable_name(name), form, web_terms, &made->back());
            r.what != outcome::ok)
            return {r};
    }
    return {};
}

// The sprites of `size` bytes at `data` to change, as the command line's
// edits take a file, so that rewriting it loses nothing.
web_refusal editable(const uint8* data, uint32 size, const std::string& label, sprite_area* area)
{
    return {capi::editable_area(data, size, label, renaming, area)};
}

// A name the caller gives for a sprite of the file, in its bytes.
web_refusal named(const char* text, uint32 size, const std::string& label, std::string* name)
{
    if (!riscos_latin1_of(std::string(text, size), name))
        return refused(web_argument::name, fail(outcome::unsupported, label,
                                                "a sprite name holds only characters of RISC OS Latin-1"));
    return {};
}

// The area as a file's bytes.
web_refusal joined(const sprite_area& area, std::vector<unsigned char>* out)
{
    return {sprite_file_bytes(area, "the file", out)};
}

// What an edit or encode makes: the file's bytes in `out`, or the refusal.
using web_making = std::function<web_refusal(std::vector<unsigned char>*)>;

web_encoded* encoded_by(const char* what, const web_making& make)
{
    auto* out = static_cast<web_encoded*>(std::calloc(1, sizeof(web_encoded)));
    if (out == nullptr) return nullptr;
    web_argument which = web_argument::none;
    const result r = capi::guarded(what, [&] {
        out->file = new std::vector<unsigned char>;
        const web_refusal made = make(out->file);
        which = made.which;
        if (made.r.what != outcome::ok) return made.r;
        out->bytes = out->file->data();
        out->size = uint32(out->file->size());
        return result{};
    });
    tell(r, out);
    out->argument = int32(which);
    return out;
}

const char made_name[] = "the sprite file";

} // namespace

extern "C" {

// The pictures (count of them: names of name_sizes bytes, widths,
// heights, RGBA pixels not premultiplied) as a sprite file in `form`. Null
// only when no record could be had; freed with mirvane_free_encoded, as
// the records of the edits below are.
EMSCRIPTEN_KEEPALIVE web_encoded* mirvane_encode(uint32 count, const char* const* names,
                                                 const uint32* name_sizes, const uint32* widths,
                                                 const uint32* heights, const uint8* const* pixels,
                                                 const web_form* form)
{
    const web_pictures pictures{count, names, name_sizes, widths, heights, pixels};
    return encoded_by(made_name, [&](std::vector<unsigned char>* out) {
        sprite_form chosen;
        sprite_area area;
        web_refusal r = form_of(*form, &chosen);
        if (r.r.what == outcome::ok) r = make_pictures(pictures, chosen, &area.sprites);
        return r.r.what == outcome::ok ? joined(area, out) : r;
    });
}

// The file of `size` bytes at `data` with the pictures (as mirvane_encode
// takes them) made sprites in `form`, and every sprite of the file of
// `from_size` bytes at `from` (none where null) copied as it stands: each
// in place of the file's sprite of its name, else after its sprites, the
// others kept byte for byte.
EMSCRIPTEN_KEEPALIVE web_encoded* mirvane_add(const uint8* data, uint32 size, uint32 count,
                                              const char* const* names, const uint32* name_sizes,
                                              const uint32* widths, const uint32* heights,
                                              const uint8* const* pixels, const web_form* form,
                                              const uint8* from, uint32 from_size)
{
    const web_pictures pictures{count, names, name_sizes, widths, heights, pixels};
    return encoded_by(made_name, [&](std::vector<unsigned char>* out) {
        sprite_area area, copied;
        sprite_form chosen;
        std::vector<std::vector<unsigned char>> made;
        web_refusal r = editable(data, size, "the file", &area);
        if (r.r.what == outcome::ok && from != nullptr)
            r = editable(from, from_size, "the sprites added", &copied);
        if (r.r.what == outcome::ok) r = form_of(*form, &chosen);
        if (r.r.what == outcome::ok) r = make_pictures(pictures, chosen, &made);
        if (r.r.what != outcome::ok) return r;
        // Two of one name among what is added would leave only the last.
        for (auto& sprite : copied.sprites) {
            if (capi::holds_name(made, name_of_sprite(sprite)))
                return refused(web_argument::name,
                               fail(outcome::unsupported, "the sprites added",
                                    "two sprites named " + printable_name(name_of_sprite(sprite))));
            made.push_back(std::move(sprite));
        }
        for (const auto& sprite : made) put_sprite(&area, sprite);
        return joined(area, out);
    });
}

// The file of `size` bytes at `data` without the sprites named (count of
// them, UTF-8 of their sizes), the others kept byte for byte; a name the
// file holds no sprite of is refused, and nothing removed.
EMSCRIPTEN_KEEPALIVE web_encoded* mirvane_remove(const uint8* data, uint32 size, uint32 count,
                                                 const char* const* names, const uint32* name_sizes)
{
    return encoded_by(made_name, [&](std::vector<unsigned char>* out) {
        sprite_area area;
        if (web_refusal r = editable(data, size, "the file", &area); r.r.what != outcome::ok) return r;
        for (uint32 i = 0; i < count; ++i) {
            const std::string label = "names[" + std::to_string(i) + "]";
            std::string name;
            if (web_refusal r = named(names[i], name_sizes[i], label, &name); r.r.what != outcome::ok)
                return r;
            if (result r = capi::remove_sprite(&area, name, label, removing); r.what != outcome::ok)
                return refused(web_argument::name, r);
        }
        return joined(area, out);
    });
}

// The file of `size` bytes at `data` with its sprite `from` named `to`,
// every other byte kept; refused where it holds no sprite `from`, or
// another named `to`.
EMSCRIPTEN_KEEPALIVE web_encoded* mirvane_rename(const uint8* data, uint32 size, const char* from,
                                                 uint32 from_size, const char* to, uint32 to_size)
{
    return encoded_by(made_name, [&](std::vector<unsigned char>* out) {
        sprite_area area;
        std::string old_name, name;
        if (web_refusal r = editable(data, size, "the file", &area); r.r.what != outcome::ok) return r;
        if (web_refusal r = named(from, from_size, "from", &old_name); r.r.what != outcome::ok) return r;
        if (result r = sprite_name_of_text(std::string(to, to_size), &name); r.what != outcome::ok)
            return refused(web_argument::name, named(r, "to"));
        if (result r = capi::rename_sprite(&area, old_name, name, "from", "to", renaming);
            r.what != outcome::ok)
            return refused(web_argument::name, r);
        return joined(area, out);
    });
}

EMSCRIPTEN_KEEPALIVE void mirvane_free_encoded(web_encoded* encoded)
{
    if (encoded == nullptr) return;
    delete encoded->file;
    free_record(encoded);
}

// An RGBA image of `width` x `height` for JavaScript to fill and make a
// PNG image of with mirvane_encode_png; null where it would not fit in
// memory. Freed with mirvane_free_image.
EMSCRIPTEN_KEEPALIVE rgba_bitmap* mirvane_image(uint32 width, uint32 height)
{
    uint64 bytes = 0;
    if (!size_product(&bytes, width, height, 4) || bytes > SIZE_MAX) return nullptr;
    try {
        auto image = std::make_unique<rgba_bitmap>();
        image->width = width;
        image->height = height;
        image->pixels.resize(size_t(bytes));
        return image.release();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return nullptr;
}

EMSCRIPTEN_KEEPALIVE uint8* mirvane_image_pixels(rgba_bitmap* image)
{
    return image->pixels.data();
}

EMSCRIPTEN_KEEPALIVE void mirvane_free_image(rgba_bitmap* image)
{
    delete image;
}

// `image` as an 8-bit RGBA PNG, the writer's pieces handed to
// Module.mirvaneSink.png; pixels of `x_factor` x `y_factor` screen pixels
// at `x_dpi` x `y_dpi` recorded in pHYs. The outcome's code, as a static
// string.
EMSCRIPTEN_KEEPALIVE const char* mirvane_encode_png(const rgba_bitmap* image, uint32 x_factor,
                                                    uint32 y_factor, float x_dpi, float y_dpi)
{
    pixel_shape shape;
    shape.x_factor = x_factor;
    shape.y_factor = y_factor;
    shape.x_dpi = x_dpi;
    shape.y_dpi = y_dpi;
    try {
        return code_of(write_rgba_png(*image, to_pieces, shape).what);
    } catch (const std::bad_alloc&) {
        return code_of(outcome::no_memory);
    }
}
}
