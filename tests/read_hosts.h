// SPDX-License-Identifier: MIT
// Every host that reads sprite files, as the read test drives it: each
// reads the sprites of a file it is asked for, in each of its ways, and
// says what it showed of each or why it showed nothing.
#ifndef TESTS_READ_HOSTS_H
#define TESTS_READ_HOSTS_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "read_cases.h"

struct sprite_read {
    std::string way; // how the host read it: "by name", "in pieces", ...
    uint32_t sprite = 0;
    std::string error; // why it showed nothing; empty when it showed
    uint32_t width = 0, height = 0;
    bytes rgba; // width x height pixels of R, G, B, A
};

using sprite_reader =
    std::function<std::vector<sprite_read>(const std::string& path, const std::vector<uint32_t>& sprites)>;

struct read_host {
    std::string name; // as a test's name takes it: letters, digits and '_'
    host_kind kind;
    bool every_sprite; // false: it reads a file's first sprite alone
    // Sprites `sprites` of the file at `path` (only its first, 0, for a
    // host that reads no other), a read for each in each of its ways.
    sprite_reader read;
    std::string absent; // why the host cannot be tried here; empty when it can
};

// A host by its name, in the test's words.
void PrintTo(const read_host& host, std::ostream* out);

// Every host, those not built here with `absent` saying so.
std::vector<read_host> read_hosts();

class AddOn;
// The add-on loaded once, in full colour, for the hosts in this process.
const AddOn& full_colour_addon();

// The hosts of read_host_pixbuf.cpp and read_host_qt.cpp, built where
// gdk-pixbuf and Qt are.
read_host pixbuf_host();
read_host qt_host();
read_host window_host();

#endif
