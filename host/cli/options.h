// SPDX-License-Identifier: MIT
// riscos-sprite's command line: its help, the options it reads before and
// among a command's words, and the add-on they name.
#ifndef HOST_CLI_OPTIONS_H
#define HOST_CLI_OPTIONS_H

#include <string>
#include <vector>

#include "addon.h"
#include "convert.h"
#include "decode.h"

struct options {
    std::string addon_path;
    bool have_space = false;
    int32 space = 0;
    bool have_format = false;
    out_format format = out_format::png;
    std::string dir;
    unsigned jobs = 0;
    bool all = false;
    bool have_size = false;
    uint32 size = 128; // of a thumbnail
    bool have_max_memory = false;
    uint64 max_memory = no_memory_budget;
    std::string command;
    std::vector<std::string> args;
};

// The --help text of the commands that read sprites and of the options.
std::string usage_text();

// What the command line asks for.
enum class parsed { run, help, version, file_command, bad_usage };

// Fills `opt` from the command line, an option's value following it. A
// file command takes the words after it as they are, in opt->args; a
// usage error is told in `why`.
parsed parse_options(int argc, char** argv, options* opt, std::string* why);

// Loads the add-on; with a colour space for this run, through a private
// settings directory that holds it.
bool load(const options& opt, AddOn* translator);
// The same in `space` (null: the saved setting), whatever --space says.
bool load_in_space(const options& opt, const int32* space, AddOn* translator);

#endif
