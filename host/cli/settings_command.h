// SPDX-License-Identifier: MIT
// riscos-sprite settings: the add-on's saved output colour space, printed
// or, with set, saved anew.
#ifndef HOST_CLI_SETTINGS_COMMAND_H
#define HOST_CLI_SETTINGS_COMMAND_H

#include "options.h"

// Returns the exit code.
int run_settings(const options& opt);

#endif
