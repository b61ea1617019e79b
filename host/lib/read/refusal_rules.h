// SPDX-License-Identifier: MIT
// Which rule a refused sprite breaks. The add-on answers only yes or no;
// the host, which knows the file's layout, names the rule, in words made
// here alone and shown the same in every host.
#ifndef HOST_REFUSAL_RULES_H
#define HOST_REFUSAL_RULES_H

#include <string>

#include <DataIO.h>

#include "SpriteFile.h"
#include "SpriteMask.h"
#include "diagnosis.h"

// The rules a sprite can break, each with its words in one table.
enum class rule {
    none,
    short_header,    // the file ends inside the header
    first_offset,    // the first sprite is not at offset 16
    unknown_mode,    // an old screen mode above 28
    text_mode,       // an old screen mode without pixels
    sprite_type,     // a new-format type outside 1-7
    first_bit,       // outside 0-31
    last_bit,        // outside 0-31
    empty_row,       // the bit fields leave a row no pixel
    long_side,       // a side the bitmap header cannot state
    palette_bytes,   // more than 2048
    larger,          // next_offset above the sprite's true size
    smaller,         // next_offset below it
    output_size,     // a bitmap stream of more than 4 GiB
    palette_entries, // an 8-bit palette of other than 16, 64 or 256 entries
};

struct broken_rule {
    rule which = rule::none;
    uint64 values[2] = {}; // the numbers its words name, in order
};

// The first rule the sprite of `header` breaks, in the order the add-on
// checks them, with its mask read as `mask` says for the size; none when
// it breaks none of them.
broken_rule first_broken_rule(const spr_hdr& header, mask_kind mask);

// The rule a picture of width x height pixels breaks for the bitmap
// stream a reader makes of it: a side past SPRITE_MAX_SIDE (long_side),
// or more than the data-size field holds at the widest pixels
// (output_size); none when it breaks neither. What the readers refuse, a
// writer must not make.
broken_rule bitmap_size_rule(uint64 width, uint64 height);

// The refusal: "NAME: " and the rule's words, and its few words.
result refused(const broken_rule& broken, const std::string& name);

// The rule's words alone, its numbers filled in.
std::string rule_text(const broken_rule& broken);

// The first rule the first sprite of `stream` breaks, read from its header
// as the add-on reads it (its mask at the image's depth); none when it
// breaks none.
broken_rule stream_broken_rule(BPositionIO& stream);

#endif
