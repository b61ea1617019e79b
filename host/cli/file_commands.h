// SPDX-License-Identifier: MIT
// The commands that make and change sprite files: create, add, remove and
// rename. They parse their own options and never load the add-on.
#ifndef HOST_FILE_COMMANDS_H
#define HOST_FILE_COMMANDS_H

#include <string>
#include <vector>

#include <SupportDefs.h>

// Their part of riscos-sprite's --help.
extern const char file_commands_usage[];

bool is_file_command(const std::string& word);
// Whether the file command makes sprites of pictures (create, add).
bool makes_sprites(const std::string& command);

// Runs `command` with the arguments after it, `max_memory` (0 for none)
// the budget for each picture made unless they give their own; returns
// the exit code.
int run_file_command(const std::string& command, const std::vector<std::string>& args, uint64 max_memory);

#endif
