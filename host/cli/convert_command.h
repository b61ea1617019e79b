// SPDX-License-Identifier: MIT
// riscos-sprite convert: the first sprite of a file into one output, or
// with -d a batch of files (with --all every sprite of each) into a folder.
#ifndef HOST_CLI_CONVERT_COMMAND_H
#define HOST_CLI_CONVERT_COMMAND_H

#include "options.h"

// Returns the exit code.
int run_convert(const options& opt);

#endif
