// SPDX-License-Identifier: MIT
// The web host: the add-on, built into the module, loaded by name as
// everywhere, and the C interface's reading (host/lib/capi), answering
// what JavaScript asks in records laid out for it: the sprites of a file,
// and one of them decoded to RGBA, its colour numbers, or PNG. Making
// files is web_making.cpp's. The module's functions are its own, named as
// index.js calls them; the C functions of mirvane.h are not in it, only
// what every host of the C interface shares.
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "capi_support.h"
#include "sprite_reading.h"
#include "web_module.h"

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

const png_sink to_pieces = [](const void* data, size_t size) {
    return web_png_bytes(data, uint32(size)) != 0;
};

char* copy_of(const std::string& text)
{
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// The module's add-on, loaded at the first call; the page's settings file
// holds full colour.
const AddOn* capi::the_addon(result* why)
{
    static AddOn addon;
    static const result loaded = load_addon(default_addon_path(), &addon);
    static const bool ok = loaded.what == outcome::ok;
    if (!ok) *why = result{outcome::unreadable, loaded.detail};
    return ok ? &addon : nullptr;
}

// The colour numbers and palette a decoding hands JavaScript.
struct web_indexed {
    std::vector<uint8> indices;
    uint8 palette[PALETTE_SIZE * 3];
};

namespace {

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

const char list_name[] = "the list of sprites";

// Every sprite of the file, its name, and what the add-on identifies of
// it or the reason it refuses it, in `json`.
result list_json(const mirvane_file& file, std::string* json)
{
    *json = "{\"sprites\":[";
    const result r =
        capi::identify_each(&file, list_name, [&](uint32 i, const result& said, const sprite_extent& extent) {
            const sprite_entry& entry = file.list.sprites[i];
            *json += (i > 0 ? ",{\"index\":" : "{\"index\":") + std::to_string(entry.index) +
                     ",\"name\":" + quoted(printable_name(entry.name)) +
                     ",\"fileName\":" + quoted(safe_file_name(entry.name));
            if (said.what != outcome::ok) {
                *json += ",\"error\":" + error_json(said) + "}";
                return;
            }
            *json += ",\"width\":" + std::to_string(extent.width) +
                     ",\"height\":" + std::to_string(extent.height) +
                     ",\"bpp\":" + std::to_string(extent.bpp) +
                     ",\"mask\":" + (extent.masked ? "true" : "false") +
                     ",\"pixelShape\":{\"x\":" + std::to_string(extent.shape.x_factor) +
                     ",\"y\":" + std::to_string(extent.shape.y_factor) + "}}";
        });
    if (r.what != outcome::ok) return r;
    // The reason the list ends early, in the words the whole file's would be.
    return capi::guarded(list_name, [&] {
        *json += "]";
        if (result ended = capi::list_status(&file, list_name); ended.what != outcome::ok)
            *json += ",\"error\":" + error_json(ended);
        *json += "}";
        return result{};
    });
}

// What a decoding makes of the sprite: as JavaScript numbers them.
enum class web_output { rgba, png, indexed };

// Where the rows of a decoding go: JavaScript's result.
const rgba_rows to_javascript = {
    [](uint32 width, uint32 height) { return web_rows_start(width, height) != 0; },
    [](uint32 y, const unsigned char* rgba) { return web_row(y, rgba) != 0; },
    {}, // converted into the stream's own row, then copied out
};

// Sprite `index` of `file` decoded as `output` asks, its size and shape
// in `out`; failures name `what`.
result decode_sprite(const mirvane_file& file, uint32 index, web_output output, const char* what,
                     web_decoded* out)
{
    if (output == web_output::png) return capi::decode_png(&file, index, to_pieces, what);
    mirvane_sprite s;
    if (result r = capi::decode_rows(&file, index, to_javascript, what, &s); r.what != outcome::ok) return r;
    out->width = s.width;
    out->height = s.height;
    out->x_factor = s.x_factor;
    out->y_factor = s.y_factor;
    out->x_dpi = float(s.x_dpi);
    out->y_dpi = float(s.y_dpi);
    out->x_per_metre = s.x_per_metre;
    out->y_per_metre = s.y_per_metre;
    out->mode = s.mode;
    out->bpp = s.depth;
    if (output != web_output::indexed || s.depth > 8) return {};
    // The numbers are held here, where a lack of memory is a result too.
    return capi::guarded(what, [&] {
        auto indexed = std::make_unique<web_indexed>();
        indexed->indices.resize(size_t(s.width) * s.height);
        uint32 colours = 0;
        if (result r =
                capi::decode_indices(&file, index, indexed->indices.data(), 0, indexed->indices.size(), what);
            r.what != outcome::ok)
            return r;
        if (result r = capi::palette(&file, index, indexed->palette, &colours, what); r.what != outcome::ok)
            return r;
        out->indices = indexed->indices.data();
        out->palette = indexed->palette;
        out->colours = colours;
        out->indexed = indexed.release();
        return result{};
    });
}

} // namespace

extern "C" {

// The file at `path` in the module's file system as a sprite file,
// listed, read by position as the native hosts read a file where it lies:
// its bytes stay in JavaScript's memory, so the module's memory, which
// never shrinks, holds only what the add-on reads of them. Null when
// memory ran out or no such file is there. The file must stay there until
// mirvane_close frees this. Its sprites are named by no file: their
// labels are the web's own.
EMSCRIPTEN_KEEPALIVE mirvane_file* mirvane_open(const char* path)
{
    mirvane_file* file = nullptr;
    if (capi::open_path(path, &file).what != outcome::ok) return nullptr;
    capi::set_label(file, nullptr);
    return file;
}

EMSCRIPTEN_KEEPALIVE void mirvane_close(mirvane_file* file)
{
    delete file;
}

// How many sprites the file lists: the count where the list is whole,
// -(count + 1) where it breaks off after `count` sprites. What JavaScript
// checks an index against.
EMSCRIPTEN_KEEPALIVE int32 mirvane_count(const mirvane_file* file)
{
    const auto count = int32(file->list.sprites.size());
    return file->list.error.what == outcome::ok ? count : -count - 1;
}

// Every sprite of the file as JSON: {"sprites":[...],"error":...}; each
// sprite its index, name, size, depth, mask and pixel shape, or the
// reason the add-on refuses it. Null only when memory ran out even for
// that; the caller frees it with mirvane_free.
EMSCRIPTEN_KEEPALIVE char* mirvane_list(const mirvane_file* file)
{
    std::string json;
    const result r = list_json(*file, &json);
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
EMSCRIPTEN_KEEPALIVE web_decoded* mirvane_decode(const mirvane_file* file, uint32 index, int32 asked)
{
    auto* out = static_cast<web_decoded*>(std::calloc(1, sizeof(web_decoded)));
    if (out == nullptr) return nullptr;
    const web_output output = asked == 1   ? web_output::png
                              : asked == 2 ? web_output::indexed
                                           : web_output::rgba;
    // What failures name it by, made where making it takes no memory.
    char what[24] = "sprite ";
    *std::to_chars(what + 7, what + sizeof what - 1, index).ptr = '\0';
    const result r = decode_sprite(*file, index, output, what, out);
    tell(r, out);
    return out;
}

EMSCRIPTEN_KEEPALIVE void mirvane_free_decoded(web_decoded* decoded)
{
    if (decoded == nullptr) return;
    delete decoded->indexed;
    free_record(decoded);
}

// Loads the add-on before any file comes in: what it keeps for the
// process then lies below every file's memory rather than among it, where
// it would leave the space a later decoding needs in pieces too small for
// it, and the module would grow again. Null where it loaded, else why not
// (freed with mirvane_free).
EMSCRIPTEN_KEEPALIVE char* mirvane_load()
{
    result why;
    if (capi::the_addon(&why) != nullptr) return nullptr;
    return copy_of(why.message.empty() ? "the add-on did not load" : why.message);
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
    FIELD(web_form, dither), FIELD(web_form, alpha), FIELD(web_form, pixels);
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
