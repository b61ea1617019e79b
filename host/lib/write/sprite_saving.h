// SPDX-License-Identifier: MIT
// The writer's entry, which every host calls: a picture and a form in,
// sprite bytes out (make_sprite_bytes, from sprite_maker.h), a file of one
// sprite streamed (for the hosts inside other programs: the image-format
// plugin, the pixbuf saver, with the options they are handed as text, a
// name made from the file's and their budget), or a file's sprites as its
// bytes; saved_file.h writes those to a file.
#ifndef HOST_SPRITE_SAVING_H
#define HOST_SPRITE_SAVING_H

#include <functional>
#include <string>
#include <vector>

#include "diagnosis.h"
#include "sprite_area.h"
#include "sprite_maker.h"

// Sets `key` ("depth", "mode", "dpi", "palette" (only "default"), "dither"
// or "alpha", the last two "yes" or "no") in `form`; unsupported, unnamed,
// for a key or value it cannot take. The form as a whole is checked on
// saving.
result set_form_option(const std::string& key, const std::string& value, sprite_form* form);

// A name RISC OS holds, made from any text (a file's name without its
// folder and suffix): lower case, what it cannot hold as '_', at most 12
// characters; "sprite" when nothing is left.
std::string sprite_name_from(const std::string& text);

// The picture of `in` as a file of one sprite named `name` in `form`,
// handed to `write` as it is made (see stream_sprite): of the sprite
// only its mask is held. Refused as too large beyond `budget` (none with
// no_memory_budget), before any byte is written and as soon as the
// picture's colours show it; failures name `what`, and say the form's
// options in the host's `terms`. The hosts inside other programs can
// rarely refuse once their file is emptied, so a depth too small for the
// picture's own colours is not refused: the sprite is made again with
// the nearest of the depth's default colours, and `instead`, when given,
// says so.
result save_sprite_file(picture_rows& in, const sprite_form& form, const std::string& name, uint64 budget,
                        const std::string& what, const form_terms& terms,
                        const std::function<bool(const void*, size_t)>& write,
                        std::string* instead = nullptr);

// The area as a file's bytes; too large beyond its 32-bit offsets, naming
// `name`. (saved_file.h writes them to a file.)
result sprite_file_bytes(const sprite_area& area, const std::string& name, std::vector<unsigned char>* out);

#endif
