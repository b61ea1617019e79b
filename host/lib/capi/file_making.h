// SPDX-License-Identifier: MIT
// Making and changing sprite files through the C interface, for every host
// on it (the C functions of mirvane.h, and the web's module): pictures made
// into sprites by the writer, files split into their sprites and joined
// again, every sprite kept copied as it stands. The rules are applied here
// once; what a host's callers give is named in that host's words, which it
// hands in (`terms`, `edit_words`, labels).
#ifndef HOST_FILE_MAKING_H
#define HOST_FILE_MAKING_H

#include <string>
#include <vector>

#include "capi_support.h"
#include "sprite_maker.h"

namespace capi {

// The form `in` asks for, `riscos-sprite create --pixels keep-shape`'s
// without other options where it is null; refusals name "options", its
// options in `terms`.
result form_of(const mirvane_form* in, const form_terms& terms, sprite_form* out);

// The picture `p` made sprite `name` (as the rules of names give it) in
// `form`: its bytes from their next_offset word on, in `out`. Refusals
// name `label`, the form's options in `terms`.
result picture_sprite(const mirvane_picture& p, const std::string& name, const std::string& label,
                      const sprite_form& form, const form_terms& terms, std::vector<unsigned char>* out);

// Whether one of `sprites` is named `name`, whatever its case.
bool holds_name(const std::vector<std::vector<unsigned char>>& sprites, const std::string& name);

// How a host says what changing a file refuses, naming `label`. Names are
// as printable_name shows them.
struct edit_words {
    // Bytes that are not a file whose header and sprites agree, as
    // splitting them said `why`.
    result (*unsplit)(const std::string& label, const std::string& why);
    // A file `bytes` of which follow its last sprite.
    result (*trailing)(const std::string& label, size_t bytes);
    // A file that holds no sprite named `name`.
    result (*no_sprite)(const std::string& label, const std::string& name);
    // A file another of whose sprites, `held`, is named as `wanted`.
    result (*taken)(const std::string& label, const std::string& wanted, const std::string& held);
};

// The C functions' words, as the command line's file commands say them.
extern const edit_words c_words;

// The sprites of a file to change, in a new area named `label`, in the C
// functions' words (see editable_area).
result read_area(const unsigned char* data, size_t size, const std::string& label, mirvane_area** out);

// The sprites of the `size` bytes at `data` to change, as the command
// line's file commands take a file: only one whose header and sprites
// agree and that has nothing after its sprites, so that rewriting it
// loses nothing.
result editable_area(const unsigned char* data, size_t size, const std::string& label,
                     const edit_words& words, sprite_area* out);

// The area without its sprite named `name` (its bytes, whatever its case).
result remove_sprite(sprite_area* area, const std::string& name, const std::string& label,
                     const edit_words& words);

// The area with its sprite named `from` (its bytes, whatever its case)
// named `to` (as the rules of names give it), every other byte kept;
// refused where it holds no sprite `from`, naming `from_label`, or another
// named `to`, naming `to_label`.
result rename_sprite(sprite_area* area, const std::string& from, const std::string& to,
                     const std::string& from_label, const std::string& to_label, const edit_words& words);

} // namespace capi

#endif
