// SPDX-License-Identifier: MIT
// Converting sprite files through the loaded add-on.
#ifndef HOST_CONVERT_H
#define HOST_CONVERT_H

#include <string>

#include <DataIO.h>

#include "addon.h"
#include "decode.h"
#include "diagnosis.h"
#include "output_file.h"
#include "sprite_file.h"

enum class out_format { bits, png };

// Converts the sprite stream `in` (named `in_name` in messages) to `out`:
// "-" is standard output as the raw bitmap stream; otherwise the file is
// replaced only when everything succeeded, what stands at `out` treated as
// `rule` says. A sprite whose conversion would need more than `budget`
// bytes is refused.
result convert_stream(const AddOn& translator, BPositionIO& in, const std::string& in_name,
                      const std::string& out, out_format format, uint64 budget = no_memory_budget,
                      at_target rule = at_target::follow);

result convert_file(const AddOn& translator, const std::string& in, const std::string& out, out_format format,
                    uint64 budget = no_memory_budget);

// "X.png" for "X" with a sprite file's ending or none, without any
// directory.
std::string output_name_for(const std::string& input, out_format format);

// "X-INDEX-NAME.png" for sprite INDEX of "X,ff9", one of `count` sprites,
// its name made safe for a file name: what every sprite of a file is
// written as. INDEX has leading zeros to the width of the largest index,
// so that the names sort in the file's order.
std::string sprite_output_name(const std::string& input, const sprite_entry& sprite, size_t count,
                               out_format format);

// The format an output name asks for: PNG when it ends in ".png", any case.
out_format format_of_name(const std::string& out);

#endif
