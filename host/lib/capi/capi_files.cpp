// SPDX-License-Identifier: MIT
// What the C interface writes to files or reads from them by name, as the
// command line does: outputs that appear whole or not at all.
#include <cerrno>
#include <cstring>

#include "capi_support.h"
#include "chosen_sprite.h"
#include "convert.h"
#include "file_making.h"
#include "input_file.h"
#include "mirvane.h"
#include "saved_file.h"
#include "whole_file.h"

extern "C" {

// Connects the C interface to named files: encodes one sprite of an opened file into a PNG on
// disk, works out what such a PNG is called, and reads or writes a whole sprite area by path.
// Calls that report errors check their pointers first, then do the work inside with_judged_sprite
// or capi::guarded, and capi::report turns the result into the returned code and the caller's
// record.
int mirvane_write_png(const mirvane_file* file, uint32_t index, const char* path, mirvane_error** error)
{
    if (path == nullptr || path[0] == '\0')
        return capi::report(capi::misuse("mirvane_write_png", "path"), error);
    // The add-on's bitmap; rows are encoded as they come.
    const result r = with_judged_sprite(
        "mirvane_write_png", file, index, 1,
        [&](const AddOn& addon, chosen_sprite& sprite, const sprite_extent&) {
            // "-" is a file's name here, never standard output.
            const std::string out = std::strcmp(path, "-") == 0 ? "./-" : path;
            return convert_stream(addon, *sprite.stream, sprite.label, out, out_format::png, file->budget);
        });
    return capi::report(r, error);
}

// Returns the length of the name without its NUL, whether or not it was copied, so a caller can
// measure with a null `out` first. For "shots/a.png" the answer is 5 and a buffer of 6 bytes is
// needed; a smaller one is left untouched. 0 means unusable arguments or no memory.
size_t mirvane_png_name(const mirvane_file* file, uint32_t index, const char* input, int all, char* out,
                        size_t size)
{
    if (file == nullptr || input == nullptr || (all != 0 && index >= file->list.sprites.size())) return 0;
    try {
        const std::string name = all != 0 ? sprite_output_name(input, file->list.sprites[index],
                                                               file->list.sprites.size(), out_format::png)
                                          : output_name_for(input, out_format::png);
        const size_t slash = name.rfind('/');
        const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
        // Strictly greater leaves room for the NUL, so copy_text has nothing to cut off.
        if (out != nullptr && size > base.size()) capi::copy_text(base, out, size);
        return base.size();
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int mirvane_area_read_file(const char* path, mirvane_area** out, mirvane_error** error)
{
    if (out == nullptr || path == nullptr)
        return capi::report(
            capi::misuse("mirvane_area_read_file", path == nullptr ? "path" : "place for the area"), error);
    *out = nullptr;
    // `*out` is already null here, so a failed read of the bytes does not leave the caller an old
    // pointer to free.
    return capi::report(capi::guarded(path,
                                      [&] {
                                          std::vector<unsigned char> data;
                                          if (result r = read_whole_file(path, most_input_bytes, &data);
                                              r.what != outcome::ok)
                                              return r;
                                          return capi::read_area(data.data(), data.size(), path, out);
                                      }),
                        error);
}

int mirvane_area_write(const mirvane_area* area, const char* path, mirvane_error** error)
{
    if (area == nullptr || path == nullptr)
        return capi::report(capi::misuse("mirvane_area_write", area == nullptr ? "area" : "path"), error);
    return capi::report(capi::guarded(path, [&] { return write_sprite_file(area->area, path); }), error);
}
}
