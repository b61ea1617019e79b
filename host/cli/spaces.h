// SPDX-License-Identifier: MIT
// The colour spaces by the names users type and the labels the settings
// view shows.
#ifndef HOST_SPACES_H
#define HOST_SPACES_H

#include <string>

#include <SupportDefs.h>

// A colour space's name (cmap8 and the like), or a number (decimal, or 0x
// hexadecimal) that fits 32 bits.
bool parse_space(const char* text, int32* value);

// The settings view's label of a colour space; a value outside the six
// says so.
const char* label_of(int32 space);

// What parse_space takes, as the help and usage errors list it:
// the names, by depth, "or a number".
std::string space_choices();

#endif
