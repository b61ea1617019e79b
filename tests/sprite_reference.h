// SPDX-License-Identifier: MIT
// A sprite file read from the format's rules alone, apart from the add-on
// and the hosts: what another reader of sprites would show of the files the
// writer makes.
#ifndef TESTS_SPRITE_REFERENCE_H
#define TESTS_SPRITE_REFERENCE_H

#include <cstdint>
#include <string>
#include <vector>

#include "sprite_builder.h"

struct written_sprite {
    std::string name;
    uint32_t width = 0, height = 0, bpp = 0, mode = 0;
    bool masked = false;
    std::vector<uint8_t> rgba; // a hidden pixel 0, 0, 0, 0
};

// Every sprite of `file`, or false with why when the file breaks the rules.
bool reference_read(const bytes& file, std::vector<written_sprite>* out, std::string* why);

#endif
