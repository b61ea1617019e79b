// SPDX-License-Identifier: MIT
// The web host: the add-on, built into the module, loaded by name as
// everywhere, and the host library, answering what JavaScript asks: the
// sprites of a file, one of them decoded to RGBA or PNG, and pictures made
// into a sprite file or a PNG image.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <CheckedSize.h>
#include <DataIO.h>
#include <File.h>
#include <emscripten/emscripten.h>

#include "addon.h"
#include "bitmap_png.h"
#include "decode.h"
#include "image_format.h"
#include "png_rows.h"
#include "rgba_rows.h"
#include "sprite_area.h"
#include "sprite_file.h"
#include "sprite_indices.h"
#include "sprite_saving.h"
#include "sprite_source.h"

// What a decoding makes goes to the JavaScript that asked, as it is made:
// the RGBA rows into the result it owns, the PNG bytes into its pieces.
// Nothing of them is kept here, so the module's memory, which never
// shrinks, holds what the add-on takes for one sprite, its bitmap the
// only image. Each says false where JavaScript could not have the memory.
// clang-format off
EM_JS(int, web_rows_start, (uint32 width, uint32 height), {
    return Module.mirvaneSink.start(width, height) ? 1 : 0;
});
EM_JS(int, web_row, (uint32 y, const unsigned char* rgba), {
    return Module.mirvaneSink.row(y, rgba >>> 0) ? 1 : 0;
});
EM_JS(int, web_png_bytes, (const void* data, uint32 size), {
    return Module.mirvaneSink.png(data >>> 0, size) ? 1 : 0;
});
// clang-format on

namespace {

// Loaded at the first call; the page's settings file holds full colour.
const AddOn* the_addon(std::string* error)
{
    static AddOn addon;
    static std::string why;
    static const bool ok = load_addon(default_addon_path(), &addon, &why);
    if (!ok) *error = why;
    return ok ? &addon : nullptr;
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            // Bytes from 0x80 on are UTF-8 (names in RISC OS Latin-1, the
            // host's own words), which JSON carries as they are.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string error_json(const result& r)
{
    return "{\"code\":" + quoted(code_of(r.what)) + ",\"message\":" + quoted(r.message) + "}";
}

char* copy_of(const std::string& text)
{
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

} // namespace

// A file JavaScript has put in the module's file system, read by position
// as the native hosts read a file where it lies: its bytes stay in
// JavaScript's memory, so the module's memory, which never shrinks, holds
// only what the add-on reads of them. Listed once, so that many of its
// sprites are decoded without walking the file again.
struct web_file {
    std::string path;
    SpriteSource source; // named by no file: its labels are the web's own
    sprite_list list;
};

namespace {

std::string list_json(const AddOn& addon, const web_file& file)
{
    const sprite_list& list = file.list;
    std::string json = "{\"sprites\":[";
    for (size_t i = 0; i < list.sprites.size(); ++i) {
        const sprite_entry& entry = list.sprites[i];
        OneSpriteIO stream(file.source, entry);
        sprite_extent extent;
        const result r = sprite_extent_of(addon, stream, file.source.Label(entry), &extent);
        if (i > 0) json += ",";
        json += "{\"index\":" + std::to_string(entry.index) +
                ",\"name\":" + quoted(printable_name(entry.name)) +
                ",\"fileName\":" + quoted(safe_file_name(entry.name));
        if (r.what != outcome::ok) {
            json += ",\"error\":" + error_json(r) + "}";
            continue;
        }
        json += ",\"width\":" + std::to_string(extent.width) +
                ",\"height\":" + std::to_string(extent.height) + ",\"bpp\":" + std::to_string(extent.bpp) +
                ",\"mask\":" + (extent.masked ? "true" : "false") +
                ",\"pixelShape\":{\"x\":" + std::to_string(extent.shape.x_factor) +
                ",\"y\":" + std::to_string(extent.shape.y_factor) + "}}";
    }
    json += "]";
    if (!list.error.empty()) json += ",\"error\":" + error_json(result{outcome::not_sprite, list.error});
    return json + "}";
}

} // namespace

// What JavaScript reads of a decoded sprite, its pixels or PNG bytes gone
// to JavaScript as they came; index.js reads where each field lies from
// mirvane_layout.
struct web_decoded {
    int32 outcome; // 0 ok
    uint32 width, height;
    uint32 x_factor, y_factor;
    float x_dpi, y_dpi;
    uint32 x_per_metre, y_per_metre; // for PNG's pHYs; 0 for square pixels
    uint32 mode, bpp;                // the mode word, and its bits a pixel
    // With web_output::indexed, of a sprite of up to 8 bits a pixel: the
    // colour numbers, width x height, and the colour of each, red, green
    // and blue, `colours` of them; else null.
    uint8* indices;
    uint8* palette;
    uint32 colours;
    indexed_pixels* indexed; // what holds them
    char* code;              // the outcome's name
    char* message;           // the host's diagnosis when not ok
};

static_assert(sizeof(rgb_triple) == 3, "a palette as red, green, blue bytes");

// What JavaScript reads of an encoded file, laid out for it like
// web_decoded.
struct web_encoded {
    int32 outcome;  // 0 ok
    int32 argument; // the caller's argument refused, a web_argument
    uint32 size;
    uint8* bytes;                     // the sprite file
    std::vector<unsigned char>* file; // what holds them
    char* code;
    char* message;
};

// The form of the sprites JavaScript asks for, its fields set as
// mirvane_layout says.
struct web_form {
    uint32 depth;         // 0 for the smallest exact
    int32 mode;           // an old screen mode; -1 for the new format
    uint32 x_dpi, y_dpi;  // 0 for the picture's own
    int32 palette;        // 0 the picture's own colours, 1 the default, 2 the caller's
    const uint8* colours; // the caller's: red, green, blue for each
    uint32 colour_count;  // how many
    int32 dither, alpha;  // 0 or 1
};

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

// What a decoding makes of the sprite: as JavaScript numbers them.
enum class web_output { rgba, png, indexed };

// Where the rows of a decoding go: JavaScript's result.
const rgba_rows to_javascript = {
    [](uint32 width, uint32 height) { return web_rows_start(width, height) != 0; },
    [](uint32 y, const unsigned char* rgba) { return web_row(y, rgba) != 0; },
    {}, // converted into the stream's own row, then copied out
};

// Where the PNG bytes go: JavaScript's pieces.
const png_sink to_pieces = [](const void* data, size_t size) {
    return web_png_bytes(data, uint32(size)) != 0;
};

// Sprite `index` of `file` decoded as `output` asks, its size and shape
// in `out`.
result decode_sprite(const AddOn& addon, const web_file& file, uint32 index, web_output output,
                     web_decoded* out)
{
    const sprite_list& list = file.list;
    // A sprite the list breaks at, cut short by the end of the file, is
    // truncated in the words the command line gives a cut file.
    if (index > 0 && index == list.sprites.size() && list.needs > 0)
        return truncation(file.source.Label({index, 0, 0, {}}), file.source.Size(), list.needs);
    if (index >= list.sprites.size() && (index > 0 || !list.sprites.empty()))
        return list.sprites.empty() && !list.error.empty()
                   ? result{outcome::not_sprite, list.error}
                   : fail(outcome::not_sprite, file.source.Label({index, 0, 0, {}}),
                          "the file has no such sprite");
    // Bytes of another image format are no sprite file at all: told as
    // identify tells them, naming the format.
    if (index == 0 && list.sprites.empty() && !list.error.empty()) {
        unsigned char head[image_signature_size];
        const ssize_t got = file.source.ReadSome(0, head, sizeof head);
        if (got > 0 && other_image_format(head, size_t(got)) != nullptr)
            return result{outcome::not_sprite, list.error};
    }
    // A list that ends before its first sprite leaves that one to the
    // add-on as the file holds it, as `convert IN OUT` does, so that the
    // refusal names the rule it breaks.
    const bool listed = index < list.sprites.size();
    const sprite_entry entry = listed ? list.sprites[index] : sprite_entry{0, SPRITE_START, 0, {}};
    const std::string label = file.source.Label(entry);
    // The add-on reads the first sprite alone: the file as it is serves
    // for one where the add-on looks for it, a one-sprite file read where
    // it lies for every other.
    const bool first = entry.offset == SPRITE_START;
    BFile whole;
    if (first && whole.SetTo(file.path.c_str(), B_READ_ONLY) != B_OK)
        return fail(outcome::unreadable, label, "the file is no longer open");
    OneSpriteIO one(file.source, entry);
    BPositionIO& stream = first ? static_cast<BPositionIO&>(whole) : one;
    // Judged from its header before anything is allocated, as the hosts
    // inside other programs judge it; the decoding judges it again with
    // what the host hands the add-on.
    sprite_extent extent;
    if (result r = sprite_extent_of(addon, stream, label, &extent); r.what != outcome::ok) return r;
    // The add-on's bitmap, and the RGBA image JavaScript keeps; a PNG
    // image is made as the rows come. The colour numbers are read after,
    // within the budget of their own.
    const uint32 images = output == web_output::png ? 1 : 2;
    if (result r = within_budget(extent, decoding_bytes(extent, images), in_process_memory_budget, label);
        r.what != outcome::ok)
        return r;
    const result r =
        output == web_output::png
            ? translate_png(addon, stream, label, in_process_memory_budget, to_pieces)
            : translate_rows(addon, stream, label, in_process_memory_budget, to_javascript, nullptr, images);
    if (r.what != outcome::ok) return r;
    out->width = extent.width;
    out->height = extent.height;
    out->x_factor = extent.shape.x_factor;
    out->y_factor = extent.shape.y_factor;
    out->x_dpi = float(extent.shape.x_dpi);
    out->y_dpi = float(extent.shape.y_dpi);
    physical_size_of(extent.shape, &out->x_per_metre, &out->y_per_metre);
    out->bpp = extent.bpp;
    // The sprite as a file of it alone, its header and next_offset telling
    // how much that is: for its mode word, and its colour numbers.
    unsigned char head[SPRITE_HEADER_SIZE];
    spr_hdr h;
    if (stream.ReadAt(0, head, sizeof head) != ssize_t(sizeof head) ||
        !read_sprite_header(head, sizeof head, &h))
        return fail(outcome::unreadable, label, "the file is no longer whole");
    out->mode = h.mode;
    if (output != web_output::indexed || extent.bpp > 8) return r;
    std::vector<unsigned char> alone(SPRITE_START + size_t(h.next_offset));
    if (stream.ReadAt(0, alone.data(), alone.size()) != ssize_t(alone.size()))
        return fail(outcome::unreadable, label, "the file is no longer whole");
    one_sprite_file_header(h.next_offset, alone.data());
    auto indexed = std::make_unique<indexed_pixels>();
    if (result got = indexed_pixels_of(addon, alone, label, in_process_memory_budget, indexed.get());
        got.what != outcome::ok)
        return got;
    out->indices = indexed->indices.data();
    out->palette = &indexed->palette[0].red;
    out->colours = uint32(indexed->palette.size());
    out->indexed = indexed.release();
    return r;
}

// Runs `body`; nothing thrown may reach JavaScript, which would see only a
// number: the standard library's lack of memory is a status here, told as
// about `name()`, or with no words where even those cannot be had.
template <typename Name, typename Body> result guarded(Name name, Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    try {
        return fail(outcome::no_memory, name());
    } catch (const std::bad_alloc&) {
        return {outcome::no_memory, {}};
    }
}

// Runs `body` with the add-on, guarded.
template <typename Name, typename Body> result with_addon(Name name, Body body)
{
    return guarded(name, [&] {
        std::string error;
        const AddOn* addon = the_addon(&error);
        if (addon == nullptr) return result{outcome::unreadable, error};
        return body(*addon);
    });
}

// encode()'s options as its callers write them.
const form_terms web_terms = {"mode or dpi", "alpha", "a greater depth", "palette: 'default'",
                              "palette: 'default' with dither: true"};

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
    // More than a palette holds is refused below, before any is read.
    if (in.palette == 2 && in.colour_count > PALETTE_SIZE) return bad("a palette holds 1 to 256 colours");
    if ((in.dither != 0 && in.dither != 1) || (in.alpha != 0 && in.alpha != 1))
        return bad("dither and alpha are true or false");
    form->depth = in.depth;
    form->mode = in.mode;
    form->x_dpi = in.x_dpi;
    form->y_dpi = in.y_dpi;
    form->palette = in.palette == 2   ? palette_choice::given
                    : in.palette == 1 ? palette_choice::standard
                                      : palette_choice::own;
    if (in.palette == 2)
        for (uint32 k = 0; k < in.colour_count; ++k)
            form->given.push_back({in.colours[3 * k], in.colours[3 * k + 1], in.colours[3 * k + 2]});
    form->dither = in.dither != 0;
    form->alpha = in.alpha != 0;
    if (const std::string why = form_problem(*form, web_terms); !why.empty()) return bad(why);
    return {};
}

// Every picture made a sprite in `form`, each the bytes a file holds of
// it, in `made`; two of one name are refused.
web_refusal make_pictures(const web_pictures& in, const sprite_form& form,
                          std::vector<std::vector<unsigned char>>* made)
{
    for (uint32 i = 0; i < in.count; ++i) {
        const std::string label = "sprites[" + std::to_string(i) + "].name";
        std::string name, why;
        if (!sprite_name_of_text(std::string(in.names[i], in.name_sizes[i]), &name, &why))
            return refused(web_argument::name, fail(outcome::unsupported, label, why));
        for (const auto& kept : *made)
            if (same_sprite_name(name_of_sprite(kept), name))
                return refused(web_argument::name, fail(outcome::unsupported, label,
                                                        "two sprites of one name, whatever its case"));
        const std::string shown = printable_name(name);
        uint64 bytes = 0;
        if (!size_product(&bytes, in.widths[i], in.heights[i], 4) || bytes > SIZE_MAX)
            return {fail(outcome::too_large, shown, "the picture is larger than memory")};
        picture pic;
        pic.image.width = in.widths[i];
        pic.image.height = in.heights[i];
        pic.image.pixels.assign(in.pixels[i], in.pixels[i] + size_t(bytes));
        sprite_image sprite;
        if (result r = make_sprite(pic, form, name, shown, &sprite, web_terms); r.what != outcome::ok)
            return {r};
        made->emplace_back();
        if (!write_sprite(sprite, &made->back(), &why)) return {fail(outcome::too_large, shown, why)};
    }
    return {};
}

// The sprites of `size` bytes at `data` to change, as the command line's
// edits take a file: only one whose header and sprites agree and that has
// nothing after them, so that rewriting it loses nothing.
web_refusal editable(const uint8* data, uint32 size, const std::string& label, sprite_area* area)
{
    std::string why;
    if (!split_sprite_file(data, size, area, &why)) return {fail(outcome::not_sprite, label, why)};
    if (area->dropped != 0)
        return {fail(outcome::unsupported, label,
                     std::to_string(area->dropped) +
                         (area->dropped == 1 ? " byte follows" : " bytes follow") +
                         " its last sprite, which changing it would lose")};
    return {};
}

// A name the caller gives for a sprite of the file, in its bytes.
web_refusal named(const char* text, uint32 size, const std::string& label, std::string* name)
{
    if (!riscos_latin1_of(std::string(text, size), name))
        return refused(web_argument::name, fail(outcome::unsupported, label,
                                                "a sprite name holds only characters of RISC OS Latin-1"));
    return {};
}

// What an edit or encode makes: the file's bytes in `out`, or the refusal.
using web_making = std::function<web_refusal(std::vector<unsigned char>*)>;

web_encoded* encoded_by(const std::string& what, const web_making& make)
{
    auto* out = static_cast<web_encoded*>(std::calloc(1, sizeof(web_encoded)));
    if (out == nullptr) return nullptr;
    web_argument which = web_argument::none;
    const result r = guarded([&] { return what; },
                             [&] {
                                 out->file = new std::vector<unsigned char>;
                                 const web_refusal made = make(out->file);
                                 which = made.which;
                                 if (made.r.what != outcome::ok) return made.r;
                                 out->bytes = out->file->data();
                                 out->size = uint32(out->file->size());
                                 return result{};
                             });
    out->outcome = int32(r.what);
    out->argument = int32(which);
    // Where even these cannot be had, JavaScript tells a lack of memory.
    out->code = copy_of(code_of(r.what));
    if (r.what != outcome::ok) out->message = copy_of(r.message);
    return out;
}

// The area as a file's bytes.
web_refusal joined(const sprite_area& area, std::vector<unsigned char>* out)
{
    std::string why;
    if (!join_sprite_file(area, out, &why)) return {fail(outcome::too_large, "the file", why)};
    return {};
}

} // namespace

extern "C" {

// The file at `path` in the module's file system as a sprite file,
// listed; null when memory ran out or no such file is there. The file
// must stay there until mirvane_close frees this.
EMSCRIPTEN_KEEPALIVE web_file* mirvane_open(const char* path)
{
    try {
        auto file = std::make_unique<web_file>();
        file->path = path;
        std::string error;
        if (!file->source.Open(file->path, &error)) return nullptr;
        file->source.SetName({});
        file->list = file->source.List();
        return file.release();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return nullptr;
}

EMSCRIPTEN_KEEPALIVE void mirvane_close(web_file* file)
{
    delete file;
}

// How many sprites the file lists: the count where the list is whole,
// -(count + 1) where it breaks off after `count` sprites. What JavaScript
// checks an index against.
EMSCRIPTEN_KEEPALIVE int32 mirvane_count(const web_file* file)
{
    const auto count = int32(file->list.sprites.size());
    return file->list.error.empty() ? count : -count - 1;
}

// Every sprite of the file as JSON: {"sprites":[...],"error":...}; each
// sprite its index, name, size, depth, mask and pixel shape, or the
// reason the add-on refuses it. Null only when memory ran out even for
// that; the caller frees it with mirvane_free.
EMSCRIPTEN_KEEPALIVE char* mirvane_list(const web_file* file)
{
    std::string json;
    const result r = with_addon([] { return std::string("the list of sprites"); },
                                [&](const AddOn& addon) {
                                    json = list_json(addon, *file);
                                    return result{};
                                });
    if (r.what == outcome::ok) return copy_of(json);
    try {
        return copy_of("{\"sprites\":[],\"error\":" + error_json(r) + "}");
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Sprite `index` decoded in full colour with the mask as alpha, its rows
// handed to Module.mirvaneSink (start, then row for each), with `asked`
// 2 its colour numbers too, or with `asked` 1 as a PNG image handed to it
// in pieces (png); null only when no record could be had. Freed with
// mirvane_free_decoded.
EMSCRIPTEN_KEEPALIVE web_decoded* mirvane_decode(const web_file* file, uint32 index, int32 asked)
{
    auto* out = static_cast<web_decoded*>(std::calloc(1, sizeof(web_decoded)));
    if (out == nullptr) return nullptr;
    const web_output output = asked == 1   ? web_output::png
                              : asked == 2 ? web_output::indexed
                                           : web_output::rgba;
    const result r =
        with_addon([&] { return "sprite " + std::to_string(index); },
                   [&](const AddOn& addon) { return decode_sprite(addon, *file, index, output, out); });
    out->outcome = int32(r.what);
    // Where even these cannot be had, JavaScript tells a lack of memory.
    out->code = copy_of(code_of(r.what));
    if (r.what != outcome::ok) out->message = copy_of(r.message);
    return out;
}

EMSCRIPTEN_KEEPALIVE void mirvane_free_decoded(web_decoded* decoded)
{
    if (decoded == nullptr) return;
    delete decoded->indexed;
    std::free(decoded->code);
    std::free(decoded->message);
    std::free(decoded);
}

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
    return encoded_by("the sprite file", [&](std::vector<unsigned char>* out) {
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
    return encoded_by("the sprite file", [&](std::vector<unsigned char>* out) {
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
            for (const auto& kept : made)
                if (same_sprite_name(name_of_sprite(kept), name_of_sprite(sprite)))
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
    return encoded_by("the sprite file", [&](std::vector<unsigned char>* out) {
        sprite_area area;
        if (web_refusal r = editable(data, size, "the file", &area); r.r.what != outcome::ok) return r;
        for (uint32 i = 0; i < count; ++i) {
            const std::string label = "names[" + std::to_string(i) + "]";
            std::string name;
            if (web_refusal r = named(names[i], name_sizes[i], label, &name); r.r.what != outcome::ok)
                return r;
            const long at = find_sprite(area, name);
            if (at < 0)
                return refused(web_argument::name, fail(outcome::unsupported, label,
                                                        "the file holds no sprite named " +
                                                            printable_name(name) + "; nothing was removed"));
            area.sprites.erase(area.sprites.begin() + at);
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
    return encoded_by("the sprite file", [&](std::vector<unsigned char>* out) {
        sprite_area area;
        std::string old_name, name, why;
        if (web_refusal r = editable(data, size, "the file", &area); r.r.what != outcome::ok) return r;
        if (web_refusal r = named(from, from_size, "from", &old_name); r.r.what != outcome::ok) return r;
        if (!sprite_name_of_text(std::string(to, to_size), &name, &why))
            return refused(web_argument::name, fail(outcome::unsupported, "to", why));
        const long at = find_sprite(area, old_name);
        if (at < 0)
            return refused(web_argument::name,
                           fail(outcome::unsupported, "from",
                                "the file holds no sprite named " + printable_name(old_name)));
        const long taken = find_sprite(area, name);
        if (taken >= 0 && taken != at)
            return refused(web_argument::name,
                           fail(outcome::unsupported, "to",
                                "the file holds another sprite named " +
                                    printable_name(name_of_sprite(area.sprites[size_t(taken)]))));
        set_sprite_name(&area.sprites[size_t(at)], name);
        return joined(area, out);
    });
}

EMSCRIPTEN_KEEPALIVE void mirvane_free_encoded(web_encoded* encoded)
{
    if (encoded == nullptr) return;
    delete encoded->file;
    std::free(encoded->code);
    std::free(encoded->message);
    std::free(encoded);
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
    std::string detail;
    try {
        return code_of(write_rgba_png(*image, to_pieces, &detail, shape));
    } catch (const std::bad_alloc&) {
        return code_of(outcome::no_memory);
    }
}

// Loads the add-on before any file comes in: what it keeps for the
// process then lies below every file's memory rather than among it, where
// it would leave the space a later decoding needs in pieces too small for
// it, and the module would grow again. Null where it loaded, else why not
// (freed with mirvane_free).
EMSCRIPTEN_KEEPALIVE char* mirvane_load()
{
    std::string error;
    return the_addon(&error) != nullptr ? nullptr
                                        : copy_of(error.empty() ? "the add-on did not load" : error);
}

// Where JavaScript finds each field of the records, and the code of every
// outcome, as JSON; freed with mirvane_free.
EMSCRIPTEN_KEEPALIVE char* mirvane_layout()
{
    std::string json;
    const auto field = [&](const char* name, size_t offset) {
        json += (json.back() == '{' ? "\"" : ",\"") + std::string(name) + "\":" + std::to_string(offset);
    };
    json = "{\"decoded\":{";
#define FIELD(record, name) field(#name, offsetof(record, name))
    FIELD(web_decoded, outcome), FIELD(web_decoded, width), FIELD(web_decoded, height);
    FIELD(web_decoded, x_factor), FIELD(web_decoded, y_factor), FIELD(web_decoded, x_dpi);
    FIELD(web_decoded, y_dpi), FIELD(web_decoded, x_per_metre), FIELD(web_decoded, y_per_metre);
    FIELD(web_decoded, mode), FIELD(web_decoded, bpp), FIELD(web_decoded, indices);
    FIELD(web_decoded, palette), FIELD(web_decoded, colours);
    FIELD(web_decoded, code), FIELD(web_decoded, message);
    json += "},\"encoded\":{";
    FIELD(web_encoded, outcome), FIELD(web_encoded, argument), FIELD(web_encoded, size);
    FIELD(web_encoded, bytes), FIELD(web_encoded, code), FIELD(web_encoded, message);
    json += "},\"form\":{";
    FIELD(web_form, depth), FIELD(web_form, mode), FIELD(web_form, x_dpi), FIELD(web_form, y_dpi);
    FIELD(web_form, palette), FIELD(web_form, colours), FIELD(web_form, colour_count);
    FIELD(web_form, dither), FIELD(web_form, alpha);
    field("size", sizeof(web_form));
#undef FIELD
    json += "},\"codes\":[";
    const std::string none = code_of(outcome(-1));
    for (int i = 0; code_of(outcome(i)) != none; ++i)
        json += (i > 0 ? "," : "") + quoted(code_of(outcome(i)));
    return copy_of(json + "]}");
}

EMSCRIPTEN_KEEPALIVE void mirvane_free(void* p)
{
    std::free(p);
}
}
