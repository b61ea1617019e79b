// SPDX-License-Identifier: MIT
// The window's keys, told once: by --help (and so the manual page) and by
// the Help menu.
#ifndef HOST_VIEWER_HELP_TEXT_H
#define HOST_VIEWER_HELP_TEXT_H

#include <string>

extern const char viewer_keys_text[];
// All of --help: what the program does, its keys, options and exit status.
std::string viewer_usage_text();
extern const char viewer_licence_text[];

#endif
