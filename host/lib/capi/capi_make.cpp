// SPDX-License-Identifier: MIT
// Making and changing sprite files through the C interface: its functions
// over the making every host of it shares (file_making), in the words of
// the command line's `create` and file commands.
#include <cstring>
#include <memory>

#include "capi_support.h"
#include "file_making.h"
#include "mirvane.h"
#include "palette_file.h"
#include "sprite_saving.h"

namespace {

// Builds sprite files in memory from a caller's pictures and edits the sprites of an area by name.
// A mirvane_form is first checked and turned into a sprite_form by form_of; sprite_of then makes
// each picture's bytes and name, and bytes_of flattens an area into a mirvane_bytes the caller
// frees. mirvane_encode does this in one go, while the mirvane_area calls keep a sprite_area
// between calls. Work that can run out of memory goes through capi::guarded or a local catch, so
// that failure reaches C as a code or a fallback value.
result form_of(const mirvane_form* in, sprite_form* out)
{
    return capi::form_of(in, command_line_terms, out);
}

// The name a picture is known by in messages.
std::string label_of(const mirvane_picture& p, uint32 index)
{
    // Pictures without a name are counted from zero: the third of an array is "picture 2". The
    // name passes through printable_name because this text goes into messages.
    return p.name != nullptr && p.name[0] != '\0' ? printable_name(name_bytes_of(p.name))
                                                  : "picture " + std::to_string(index);
}

// The picture as a sprite's bytes, from its next_offset on, and the name
// it goes by in the file: printable ASCII, as `create` takes a name.
result sprite_of(const mirvane_picture& p, uint32 index, const sprite_form& form,
                 std::vector<unsigned char>* out, std::string* name)
{
    // Made before the name is checked, so that a refused name can still be reported against the
    // picture it came with.
    const std::string label = label_of(p, index);
    // A null name is handed on as an empty one, which leaves the verdict on both cases to
    // sprite_name_of.
    if (result r = sprite_name_of(name_bytes_of(p.name != nullptr ? p.name : ""), name);
        r.what != outcome::ok)
        return named(r, label);
    return capi::picture_sprite(p, *name, label, form, command_line_terms, out);
}

result bytes_of(const sprite_area& area, const std::string& label, mirvane_bytes** out)
{
    // The unique_ptr frees the record if sprite_file_bytes fails or throws. `*out` is written
    // after success alone, so the null the callers put there stays on failure.
    auto bytes = std::make_unique<mirvane_bytes>();
    if (result r = sprite_file_bytes(area, label, &bytes->data); r.what != outcome::ok) return r;
    *out = bytes.release();
    return {};
}

} // namespace

extern "C" {

void mirvane_form_init(mirvane_form* form)
{
    if (form == nullptr) return;
    // The zeroing has to come first: it would wipe the two defaults set below it. Call this before
    // filling in any field, since it overwrites the whole form.
    std::memset(form, 0, sizeof *form);
    form->mode = -1;
    form->palette = MIRVANE_PALETTE_OWN;
}

int mirvane_form_check(const mirvane_form* form, mirvane_error** error)
{
    // Runs the same check mirvane_encode and mirvane_area_add make before they touch a picture,
    // and drops the converted form, so a host can refuse bad options early.
    return capi::report(capi::guarded("options",
                                      [&] {
                                          sprite_form checked;
                                          return form_of(form, &checked);
                                      }),
                        error);
}

// Fills the form's palette from the bytes of a palette file. The form is written to after the last
// check has passed, so a failed call leaves its earlier palette in place.
int mirvane_form_palette_from(mirvane_form* form, const void* data, uint64_t size, mirvane_error** error)
{
    if (form == nullptr || (data == nullptr && size > 0))
        return capi::report(capi::misuse("mirvane_form_palette_from", form == nullptr ? "form" : "bytes"),
                            error);
    return capi::report(capi::guarded("the palette",
                                      [&] {
                                          std::vector<rgb_triple> colours;
                                          // `size` is 64 bits wide even where size_t is 32.
                                          // Without this test the cast below would cut a huge size
                                          // down to a small, wrong one.
                                          if (size > SIZE_MAX)
                                              return fail(outcome::unsupported, "the palette", {});
                                          if (const result r =
                                                  read_palette_bytes(static_cast<const unsigned char*>(data),
                                                                     size_t(size), &colours);
                                              r.what != outcome::ok)
                                              return fail(outcome::unsupported, "the palette", r.detail);
                                          // Has to stand before the copying loop, which writes
                                          // three bytes for each colour into the form's array.
                                          if (colours.size() > PALETTE_SIZE)
                                              return fail(outcome::unsupported, "the palette",
                                                          "a palette holds 1 to 256 colours");
                                          form->palette = MIRVANE_PALETTE_GIVEN;
                                          // Tells how much of palette_rgb counts: with two colours
                                          // this is 2 and bytes 0 to 5 are written, while the
                                          // bytes after them keep what they held.
                                          form->palette_entries = uint32(colours.size());
                                          for (size_t k = 0; k < colours.size(); ++k) {
                                              // Three bytes a colour in the order red, green,
                                              // blue: colour 2 goes to bytes 6, 7 and 8.
                                              form->palette_rgb[k * 3] = colours[k].red;
                                              form->palette_rgb[k * 3 + 1] = colours[k].green;
                                              form->palette_rgb[k * 3 + 2] = colours[k].blue;
                                          }
                                          return result{};
                                      }),
                        error);
}

// Has no way to report a failure, so running out of memory yields the fixed name "sprite" instead.
// `out` must have room for MIRVANE_NAME_BYTES; a longer name is cut to fit with its NUL, and a
// null text is treated as an empty one.
void mirvane_sprite_name_from(const char* text, char out[MIRVANE_NAME_BYTES])
{
    if (out == nullptr) return;
    try {
        capi::copy_text(sprite_name_from(text != nullptr ? text : ""), out, MIRVANE_NAME_BYTES);
    } catch (const std::bad_alloc&) {
        capi::copy_text("sprite", out, MIRVANE_NAME_BYTES);
    }
}

// Makes one file of all the pictures or none: the first that fails ends the call with `*out` null.
// A null `pictures` is accepted when `count` is 0, and the area is then flattened with no sprites
// in it.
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
                                          // Done once before the loop, so bad options are reported
                                          // even when there are no pictures.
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
                                              // Compared with the sprites gathered so far, so of
                                              // pictures named "a", "b" and "a" the third is
                                              // refused. mirvane_area_add differs here: it hands
                                              // the sprite to put_sprite and reports a
                                              // replacement.
                                              if (capi::holds_name(area.sprites, name))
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

// Parses bytes already in memory into a new area, which the caller releases with
// mirvane_area_free. Null data is accepted when `size` is 0, and read_area then judges the empty
// input.
int mirvane_area_read(const void* data, uint64_t size, mirvane_area** out, mirvane_error** error)
{
    if (out == nullptr || (data == nullptr && size > 0))
        return capi::report(
            capi::misuse("mirvane_area_read", out == nullptr ? "place for the area" : "bytes"), error);
    *out = nullptr;
    return capi::report(capi::guarded("the sprite file",
                                      [&] {
                                          // Tested before the cast to size_t further down, which
                                          // on a 32-bit host would otherwise drop the upper half
                                          // of the size.
                                          if (size > SIZE_MAX)
                                              return fail(outcome::too_large, "the sprite file",
                                                          "larger than memory");
                                          return capi::read_area(static_cast<const unsigned char*>(data),
                                                                 size_t(size), "the sprite file", out);
                                      }),
                        error);
}

// Null is allowed, as delete ignores it. Bytes obtained earlier from mirvane_area_bytes are a
// separate record and outlive the area.
void mirvane_area_free(mirvane_area* area)
{
    delete area;
}

// A null area counts as empty, so a loop over its indices does not run.
uint32_t mirvane_area_count(const mirvane_area* area)
{
    return area != nullptr ? uint32_t(area->area.sprites.size()) : 0;
}

// Returns 1 when a name was written and 0 when not, rather than an outcome code. On 0 the buffer
// is untouched, because the text is complete before copying starts.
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

// Adds one picture, or puts it in place of a sprite already there. The form and the picture are
// both converted before the area is changed, so a refused one leaves the area and `*replaced` as
// they were.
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
                                          // The current count serves as the picture's index in
                                          // messages: an unnamed picture offered to an area of
                                          // three sprites is called "picture 3".
                                          if (result r = sprite_of(*picture, mirvane_area_count(area),
                                                                   made_form, &bytes, &name);
                                              r.what != outcome::ok)
                                              return r;
                                          const bool put = put_sprite(&area->area, bytes);
                                          // `replaced` may be null when the caller does not care
                                          // which of the two happened.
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
                          // The size test comes first so that the cast to size_t is reached with a
                          // size that fits. An oversized input leaves `why` empty, which is why
                          // the condition below tests the size again.
                          const std::string why =
                              size > SIZE_MAX ? std::string()
                                              : split_sprite_file(static_cast<const unsigned char*>(data),
                                                                  size_t(size), &from)
                                                    .detail;
                          if (size > SIZE_MAX || !why.empty())
                              return fail(outcome::unreadable, "the sprites to copy",
                                          "not a sprite file whole enough to copy (" + why + ")");
                          // A well-formed file without sprites is an error here, not a copy of
                          // nothing that succeeds.
                          if (from.sprites.empty())
                              return fail(outcome::unreadable, "the sprites to copy",
                                          "a sprite file that holds no sprites");
                          // Copied whole into a new list, so that a failure
                          // leaves the area as it was.
                          sprite_area changed = area->area;
                          uint32 put = 0;
                          // Counts how often put_sprite returned true: if that happens for one
                          // sprite of three, `*replaced` becomes 1, not 3.
                          for (const auto& sprite : from.sprites)
                              put += put_sprite(&changed, sprite) ? 1u : 0u;
                          // The step that makes the change visible. The copying that can run out
                          // of memory was done on `changed`, and this just moves the finished list
                          // in.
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
    // The name is turned into bytes by name_bytes_of, as names are when sprites are made, so both
    // sides of the comparison are in the same form.
    return capi::report(capi::guarded(area->label.c_str(),
                                      [&] {
                                          return capi::remove_sprite(&area->area, name_bytes_of(name),
                                                                     area->label, capi::c_words);
                                      }),
                        error);
}

int mirvane_area_rename(mirvane_area* area, const char* from, const char* to, mirvane_error** error)
{
    if (area == nullptr || from == nullptr || to == nullptr)
        return capi::report(capi::misuse("mirvane_area_rename", area == nullptr ? "area" : "name"), error);
    return capi::report(capi::guarded(area->label.c_str(),
                                      [&] {
                                          std::string name;
                                          // The new name must pass the same check as a new
                                          // picture's name, and does so before the area is
                                          // touched. The old name is converted to bytes without
                                          // that check.
                                          if (result r = sprite_name_of(name_bytes_of(to), &name);
                                              r.what != outcome::ok)
                                              return named(r, area->label);
                                          return capi::rename_sprite(&area->area, name_bytes_of(from), name,
                                                                     area->label, area->label, capi::c_words);
                                      }),
                        error);
}

// Flattens the area through the same bytes_of that mirvane_encode ends with. The area is not
// changed and stays with the caller, who can go on editing it; the bytes returned do not follow
// later edits.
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
