// SPDX-License-Identifier: MIT
// A picture as a sprite in a chosen form (sprite_form.h: its depth, old
// screen mode or new format at its dots per inch, palette and mask), read
// a row at a time (picture_rows.h). The smallest form that holds the
// picture exactly unless told otherwise.
#ifndef HOST_SPRITE_MAKER_H
#define HOST_SPRITE_MAKER_H

#include <functional>
#include <string>
#include <vector>

#include "diagnosis.h"
#include "picture_rows.h"
#include "sprite_form.h"
#include "sprite_writer.h"

// A pixel with less alpha than this does not show, without an alpha mask.
constexpr uint8 mask_threshold = 128;

// The picture as sprite `name` (already as sprite_name_of gives it) in
// `form`, of the size made_size says. Refused, naming `in_name`: more colours than the
// depth holds with its own palette (unsupported, saying in `terms` what would hold them), or a size beyond
// the format's fields (too_large).
result make_sprite(const picture& in, const sprite_form& form, const std::string& name,
                   const std::string& in_name, sprite_image* out,
                   const form_terms& terms = command_line_terms);

// What making a sprite may take: `most` bytes in all (none with 0), with
// the `held` bytes the caller keeps for it (the picture's file) and
// `copies` of the sprite's bytes kept at once.
struct making_budget {
    uint64 most = 0;
    uint64 held = 0;
    uint32 copies = 1;
};

// The picture of `in` as sprite `name` in `form`, as make_sprite makes
// it, written straight into `out` from its next_offset word at byte `at`
// on (room before it for a file's header), `description` saying its form
// as describe_sprite does. The rows are read twice: once to find the
// colours and the mask, once to write them. Refused as too large before a
// row is read when even the form's least size is beyond the format or
// `budget`, as soon as the colours met take it beyond, and before
// anything is allocated for the sprite's bytes; refusals of the form say
// its options in `terms`.
result make_sprite_bytes(picture_rows& in, const sprite_form& form, const std::string& name,
                         const std::string& in_name, const making_budget& budget, size_t at,
                         std::vector<unsigned char>* out, std::string* description,
                         const form_terms& terms = command_line_terms);

// The same sprite handed to `write` in order as it is made, holding no
// more of it than its mask: `begin` learns its size before any byte,
// then come its header and palette, its image a row at a time, and its
// mask, kept until the image is out and counted against `budget`.
// `begin` or `write` answering false stops the making, which fails as
// write_failed: the caller knows why. Refusals of the form say its
// options in `terms`.
result stream_sprite(picture_rows& in, const sprite_form& form, const std::string& name,
                     const std::string& in_name, const making_budget& budget,
                     const std::function<bool(uint64 size)>& begin,
                     const std::function<bool(const void* bytes, size_t size)>& write,
                     std::string* description, const form_terms& terms);

#endif
