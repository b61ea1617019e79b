// SPDX-License-Identifier: MIT
// What create and add share: their options, the inputs made into sprites,
// and sprite files written whole or not at all.
#ifndef HOST_MAKING_H
#define HOST_MAKING_H

#include <functional>
#include <string>
#include <vector>

#include "edited_file.h"
#include "sprite_area.h"
#include "sprite_maker.h"

struct making_options {
    sprite_form form;
    std::string name;      // --name, for a single input
    bool force = false;    // --force
    uint64 max_memory = 0; // --max-memory, for each picture made; 0 for no limit
    std::vector<std::string> args;
};

// Parses the options of create and add from `args`; on a usage error,
// says so and returns false with `*code` set (also for --help, exit 0).
bool parse_making_options(const std::vector<std::string>& args, making_options* opt, int* code);

struct made_sprite {
    std::string name;                 // as it stands in the file
    std::vector<unsigned char> bytes; // the sprite, from its next_offset on
    std::string from;                 // the input it came from
    std::string description;          // what form it took; empty when copied
};

// Every input as sprites: a PNG image as one in the chosen form, a sprite
// file as its sprites copied unchanged. Returns the exit code; on failure
// nothing is to be written, and the reason has been said.
int make_inputs(const making_options& opt, const std::vector<std::string>& inputs,
                std::vector<made_sprite>* out);

// What a wait for `file` is told as: "riscos-sprite: FILE: WHY".
std::function<void()> wait_notice(const std::string& file, const char* why);

// Opens `file` to be changed (or made, with `may_be_new`), waiting for
// another change to it to end, and refuses it where its user may not write
// to it (see EditedFile); returns the exit code, having said what failed.
int open_for_change(const std::string& file, bool force, bool may_be_new, EditedFile* edit);

// Writes the area whole or not at all in place of the file `edit` opened;
// without one, into `path` as it is (a pipe, a device, or standard output
// for "-"). Returns the exit code, having said what failed.
int write_area(const sprite_area& area, const std::string& path, EditedFile* edit);

#endif
