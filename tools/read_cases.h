// SPDX-License-Identifier: MIT
// The table every host's reading is held to: sprite files made by the
// sprite builder and, for each of their sprites, the RGBA that each kind
// of host must show, worked out here from the format's rules, never from
// a decoder's output. make_read_cases writes it to tests/read, where the
// read tests of every host find it; a kind of sprite more is a recipe
// more in case_files().
#ifndef TOOLS_READ_CASES_H
#define TOOLS_READ_CASES_H

#include <array>
#include <map>
#include <string>
#include <vector>

#include "sprite_builder.h"

// The kinds of picture a host makes of a sprite, which may show one sprite
// otherwise, so that each row states its pixels for each:
// - rgba: 8-bit RGBA, alpha as the mask gives it: the command line's PNG,
//   gdk-pixbuf, Qt, the window, the web, the C interface, Python, GIMP;
// - stream: the add-on's own translation, the raw bitmap stream in full
//   colour, which has no alpha: a pixel shows or it does not.
enum class host_kind { rgba, stream };
constexpr size_t host_kind_count = 2;
constexpr host_kind host_kinds[host_kind_count] = {host_kind::rgba, host_kind::stream};

// The kind's column in cases.tsv: "rgba", "stream".
const char* column_of(host_kind kind);

// A mask's alpha (0 hidden to 255 opaque) as a host of the kind shows it.
uint8_t shown_alpha(host_kind kind, uint8_t alpha);

struct case_row {
    uint32_t sprite = 0; // its index in the file
    std::string label;
    uint32_t width = 0, height = 0;
    // width x height pixels of R, G, B, A, row by row, by kind (shown[0]
    // for rgba); a pixel of alpha 0 may show any colour.
    std::array<bytes, host_kind_count> shown;
};

struct case_file {
    std::string name; // its name in tests/read
    bytes data;
    std::vector<case_row> rows;
};

// The files of the table, each with a row for every sprite.
std::vector<case_file> case_files();

// tests/read as it is committed, every file by its name: the sprite files;
// one PAM image (P7, RGB_ALPHA, 8 bits) for each picture a row shows; and
// cases.tsv, a line for each row after its header line: the file, the
// sprite's index, for each kind the PAM of what it shows, and the label.
std::map<std::string, bytes> read_table();

#endif
