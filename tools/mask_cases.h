// SPDX-License-Identifier: MIT
// New-format sprites with the masks RISC OS 3.5 and 5 write (one bit a
// pixel, or 8-bit alpha), at every depth and at widths either side of a
// word, with the RGBA each must decode to: written here from the format's
// rules, never from a decoder's output.
#ifndef TOOLS_MASK_CASES_H
#define TOOLS_MASK_CASES_H

#include <string>
#include <vector>

#include "sprite_builder.h"

enum class mask_style { none, one_bit, alpha };

struct mask_case {
    std::string label; // "8bpp 33 wide, alpha mask": also a safe file name once spaces go
    uint32_t bpp, width, height;
    mask_style mask;
    sprite_recipe recipe;
    bytes rgba; // width x height pixels of R, G, B, A, row by row
    // The pixel values the rgba shows, row by row.
    std::vector<uint32_t> values;
};

// 1, 2, 4, 8, 16 and 32 bits; 1, 31, 32, 33 and 65 pixels wide; without a
// mask, with a one-bit mask and with an alpha mask.
std::vector<mask_case> mask_cases();

// The case's label as a file name: letters, digits and '-'.
std::string file_name_of(const mask_case& c);

// True when `got` (`size` bytes of RGBA) shows what `expected` does: every
// byte alike, except that a pixel of alpha 0 may have any colour, since no
// one sees it. Otherwise `why` says where they first differ.
bool same_rgba(const bytes& expected, const uint8_t* got, size_t size, std::string* why);

#endif
