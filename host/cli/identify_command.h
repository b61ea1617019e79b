// SPDX-License-Identifier: MIT
// riscos-sprite identify: what each sprite file holds, by its first sprite
// as the add-on reads it, or with --all every sprite of it.
#ifndef HOST_CLI_IDENTIFY_COMMAND_H
#define HOST_CLI_IDENTIFY_COMMAND_H

#include "options.h"

// Returns the exit code.
int run_identify(const options& opt);

#endif
