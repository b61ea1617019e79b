// SPDX-License-Identifier: MIT
// Making and changing sprite files through the C interface: pictures made
// into sprites by the host library's maker and writer, files split into
// their sprites and joined again, every sprite kept copied as it stands.
#include <cstring>
#include <memory>

#include <CheckedSize.h>

#include "capi_support.h"
#include "palette_file.h"
#include "sprite_maker.h"
#include "sprite_saving.h"

namespace {

const char options_label[] = "options";

result form_of(const mirvane_form* in, sprite_form* out)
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
    if (const std::string why = form_problem(*out); !why.empty())
        return fail(outcome::unsupported, options_label, why);
    return {};
}

// The name a picture is known by in messages.
std::string label_of(const mirvane_picture& p, uint32 index)
{
    return p.name != nullptr && p.name[0] != '\0' ? printable_name(name_bytes_of(p.name))
                                                  : "picture " + std::to_string(index);
}

// The picture as the maker takes it, and the name it goes by in the file.
result picture_of(const mirvane_picture& p, const std::string& label, picture* out, std::string* name)
{
    std::string why;
    if (!sprite_name_of(name_bytes_of(p.name != nullptr ? p.name : ""), name, &why))
        return fail(outcome::unsupported, label, why);
    if (p.rgba == nullptr && p.width > 0 && p.height > 0) return capi::misuse(label.c_str(), "pixels");
    const uint64 row = uint64(p.width) * 4;
    const uint64 stride = p.stride != 0 ? p.stride : row;
    uint64 bytes = 0;
    if (stride < row) return fail(outcome::unsupported, label, "its rows lie closer than their width");
    if (!size_mul(row, p.height, &bytes) || bytes > SIZE_MAX)
        return fail(outcome::too_large, label, "the picture is larger than memory");
    out->image.width = p.width;
    out->image.height = p.height;
    out->image.pixels.resize(size_t(bytes));
    for (uint32 y = 0; y < p.height && bytes > 0; ++y)
        std::memcpy(out->image.pixels.data() + size_t(y * row), p.rgba + size_t(y * stride), size_t(row));
    out->x_density = p.x_density > 0 ? p.x_density : 0;
    out->y_density = p.y_density > 0 ? p.y_density : 0;
    out->per_inch = p.per_inch != 0;
    if (p.palette_entries > PALETTE_SIZE)
        return fail(outcome::unsupported, label, "an indexed picture holds at most 256 colours");
    if (p.palette_rgb != nullptr)
        for (uint32 k = 0; k < p.palette_entries; ++k)
            out->palette.push_back(uint32(p.palette_rgb[k * 3]) | uint32(p.palette_rgb[k * 3 + 1]) << 8 |
                                   uint32(p.palette_rgb[k * 3 + 2]) << 16);
    return {};
}

// The picture as a sprite's bytes, from its next_offset on.
result sprite_of(const mirvane_picture& p, uint32 index, const sprite_form& form,
                 std::vector<unsigned char>* out, std::string* name)
{
    const std::string label = label_of(p, index);
    picture pic;
    if (result r = picture_of(p, label, &pic, name); r.what != outcome::ok) return r;
    picture_rows rows = rows_of(pic);
    return make_sprite_bytes(rows, form, *name, label, {}, 0, out, nullptr);
}

result bytes_of(const sprite_area& area, const std::string& label, mirvane_bytes** out)
{
    auto bytes = std::make_unique<mirvane_bytes>();
    std::string why;
    if (!join_sprite_file(area, &bytes->data, &why)) return fail(outcome::too_large, label, why);
    *out = bytes.release();
    return {};
}

} // namespace

namespace capi {

result read_area(const unsigned char* data, size_t size, const std::string& label, mirvane_area** out)
{
    auto area = std::make_unique<mirvane_area>();
    area->label = label;
    std::string why;
    if (!split_sprite_file(data, size, &area->area, &why))
        return fail(outcome::unreadable, label,
                    "not a sprite file that can be changed without losing part of it (" + why + ")");
    if (area->area.dropped != 0)
        return fail(outcome::unreadable, label,
                    std::to_string(area->area.dropped) +
                        " bytes follow its last sprite, which changing it would lose");
    *out = area.release();
    return {};
}

} // namespace capi

extern "C" {

void mirvane_form_init(mirvane_form* form)
{
    if (form == nullptr) return;
    std::memset(form, 0, sizeof *form);
    form->mode = -1;
    form->palette = MIRVANE_PALETTE_OWN;
}

int mirvane_form_check(const mirvane_form* form, mirvane_error** error)
{
    return capi::report(capi::guarded(options_label,
                                      [&] {
                                          sprite_form checked;
                                          return form_of(form, &checked);
                                      }),
                        error);
}

int mirvane_form_palette_from(mirvane_form* form, const void* data, uint64_t size, mirvane_error** error)
{
    if (form == nullptr || (data == nullptr && size > 0))
        return capi::report(capi::misuse("mirvane_form_palette_from", form == nullptr ? "form" : "bytes"),
                            error);
    return capi::report(capi::guarded("the palette",
                                      [&] {
                                          std::vector<rgb_triple> colours;
                                          std::string why;
                                          if (size > SIZE_MAX ||
                                              !read_palette_bytes(static_cast<const unsigned char*>(data),
                                                                  size_t(size), &colours, &why))
                                              return fail(outcome::unsupported, "the palette", why);
                                          if (colours.size() > PALETTE_SIZE)
                                              return fail(outcome::unsupported, "the palette",
                                                          "a palette holds 1 to 256 colours");
                                          form->palette = MIRVANE_PALETTE_GIVEN;
                                          form->palette_entries = uint32(colours.size());
                                          for (size_t k = 0; k < colours.size(); ++k) {
                                              form->palette_rgb[k * 3] = colours[k].red;
                                              form->palette_rgb[k * 3 + 1] = colours[k].green;
                                              form->palette_rgb[k * 3 + 2] = colours[k].blue;
                                          }
                                          return result{};
                                      }),
                        error);
}

void mirvane_sprite_name_from(const char* text, char out[MIRVANE_NAME_BYTES])
{
    if (out == nullptr) return;
    try {
        capi::copy_text(sprite_name_from(text != nullptr ? text : ""), out, MIRVANE_NAME_BYTES);
    } catch (const std::bad_alloc&) {
        capi::copy_text("sprite", out, MIRVANE_NAME_BYTES);
    }
}

int mirvane_encode(const mirvane_picture* pictures, uint32_t count, const mirvane_form* form,
                   mirvane_bytes** out, mirvane_error** error)
{
    if (out == nullptr || (pictures == nullptr && count > 0))
        return capi::report(
            capi::misuse("mirvane_encode", out == nullptr ? "place for the bytes" : "pictures"), error);
    *out = nullptr;
    return capi::report(capi::guarded("the sprite file",
                                      [&] {
                                          sprite_form made_form;
                                          if (result r = form_of(form, &made_form); r.what != outcome::ok)
                                              return r;
                                          sprite_area area;
                                          for (uint32 i = 0; i < count; ++i) {
                                              std::vector<unsigned char> bytes;
                                              std::string name;
                                              if (result r =
                                                      sprite_of(pictures[i], i, made_form, &bytes, &name);
                                                  r.what != outcome::ok)
                                                  return r;
                                              for (const auto& kept : area.sprites)
                                                  if (same_sprite_name(name_of_sprite(kept), name))
                                                      return fail(outcome::unsupported, printable_name(name),
                                                                  "two sprites of one name");
                                              area.sprites.push_back(std::move(bytes));
                                          }
                                          return bytes_of(area, "the sprite file", out);
                                      }),
                        error);
}

int mirvane_area_new(mirvane_area** out, mirvane_error** error)
{
    if (out == nullptr) return capi::report(capi::misuse("mirvane_area_new", "place for the area"), error);
    *out = new (std::nothrow) mirvane_area;
    return capi::report(*out != nullptr ? result{} : result{outcome::no_memory, no_memory_text}, error);
}

int mirvane_area_read(const void* data, uint64_t size, mirvane_area** out, mirvane_error** error)
{
    if (out == nullptr || (data == nullptr && size > 0))
        return capi::report(
            capi::misuse("mirvane_area_read", out == nullptr ? "place for the area" : "bytes"), error);
    *out = nullptr;
    return capi::report(capi::guarded("the sprite file",
                                      [&] {
                                          if (size > SIZE_MAX)
                                              return fail(outcome::too_large, "the sprite file",
                                                          "larger than memory");
                                          return capi::read_area(static_cast<const unsigned char*>(data),
                                                                 size_t(size), "the sprite file", out);
                                      }),
                        error);
}

void mirvane_area_free(mirvane_area* area)
{
    delete area;
}

uint32_t mirvane_area_count(const mirvane_area* area)
{
    return area != nullptr ? uint32_t(area->area.sprites.size()) : 0;
}

int mirvane_area_name(const mirvane_area* area, uint32_t index, char out[MIRVANE_PRINTABLE_BYTES])
{
    if (area == nullptr || out == nullptr || index >= area->area.sprites.size()) return 0;
    try {
        capi::copy_text(printable_name(name_of_sprite(area->area.sprites[index])), out,
                        MIRVANE_PRINTABLE_BYTES);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int mirvane_area_add(mirvane_area* area, const mirvane_picture* picture, const mirvane_form* form,
                     int* replaced, mirvane_error** error)
{
    if (area == nullptr || picture == nullptr)
        return capi::report(capi::misuse("mirvane_area_add", area == nullptr ? "area" : "picture"), error);
    return capi::report(capi::guarded(area->label.c_str(),
                                      [&] {
                                          sprite_form made_form;
                                          if (result r = form_of(form, &made_form); r.what != outcome::ok)
                                              return r;
                                          std::vector<unsigned char> bytes;
                                          std::string name;
                                          if (result r = sprite_of(*picture, mirvane_area_count(area),
                                                                   made_form, &bytes, &name);
                                              r.what != outcome::ok)
                                              return r;
                                          const bool put = put_sprite(&area->area, bytes);
                                          if (replaced != nullptr) *replaced = put ? 1 : 0;
                                          return result{};
                                      }),
                        error);
}

int mirvane_area_add_sprites(mirvane_area* area, const void* data, uint64_t size, uint32_t* replaced,
                             mirvane_error** error)
{
    if (area == nullptr || (data == nullptr && size > 0))
        return capi::report(capi::misuse("mirvane_area_add_sprites", area == nullptr ? "area" : "bytes"),
                            error);
    return capi::report(
        capi::guarded(area->label.c_str(),
                      [&] {
                          sprite_area from;
                          std::string why;
                          if (size > SIZE_MAX || !split_sprite_file(static_cast<const unsigned char*>(data),
                                                                    size_t(size), &from, &why))
                              return fail(outcome::unreadable, "the sprites to copy",
                                          "not a sprite file whole enough to copy (" + why + ")");
                          if (from.sprites.empty())
                              return fail(outcome::unreadable, "the sprites to copy",
                                          "a sprite file that holds no sprites");
                          // Copied whole into a new list, so that a failure
                          // leaves the area as it was.
                          sprite_area changed = area->area;
                          uint32 put = 0;
                          for (const auto& sprite : from.sprites)
                              put += put_sprite(&changed, sprite) ? 1u : 0u;
                          area->area = std::move(changed);
                          if (replaced != nullptr) *replaced = put;
                          return result{};
                      }),
        error);
}

int mirvane_area_remove(mirvane_area* area, const char* name, mirvane_error** error)
{
    if (area == nullptr || name == nullptr)
        return capi::report(capi::misuse("mirvane_area_remove", area == nullptr ? "area" : "name"), error);
    return capi::report(capi::guarded(area->label.c_str(),
                                      [&] {
                                          const std::string bytes = name_bytes_of(name);
                                          const long at = find_sprite(area->area, bytes);
                                          if (at < 0)
                                              return fail(outcome::unsupported, area->label,
                                                          "holds no sprite named " + printable_name(bytes));
                                          area->area.sprites.erase(area->area.sprites.begin() + at);
                                          return result{};
                                      }),
                        error);
}

int mirvane_area_rename(mirvane_area* area, const char* from, const char* to, mirvane_error** error)
{
    if (area == nullptr || from == nullptr || to == nullptr)
        return capi::report(capi::misuse("mirvane_area_rename", area == nullptr ? "area" : "name"), error);
    return capi::report(capi::guarded(area->label.c_str(),
                                      [&] {
                                          std::string name, why;
                                          if (!sprite_name_of(name_bytes_of(to), &name, &why))
                                              return fail(outcome::unsupported, area->label, why);
                                          const std::string old = name_bytes_of(from);
                                          const long at = find_sprite(area->area, old);
                                          if (at < 0)
                                              return fail(outcome::unsupported, area->label,
                                                          "holds no sprite named " + printable_name(old));
                                          const long taken = find_sprite(area->area, name);
                                          if (taken >= 0 && taken != at)
                                              return fail(outcome::unsupported, area->label,
                                                          "already holds a sprite named " +
                                                              printable_name(name));
                                          set_sprite_name(&area->area.sprites[size_t(at)], name);
                                          return result{};
                                      }),
                        error);
}

int mirvane_area_bytes(const mirvane_area* area, mirvane_bytes** out, mirvane_error** error)
{
    if (area == nullptr || out == nullptr)
        return capi::report(
            capi::misuse("mirvane_area_bytes", area == nullptr ? "area" : "place for the bytes"), error);
    *out = nullptr;
    return capi::report(
        capi::guarded(area->label.c_str(), [&] { return bytes_of(area->area, area->label, out); }), error);
}
}
