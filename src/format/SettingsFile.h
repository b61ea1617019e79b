// SPDX-License-Identifier: MIT
// The settings file: its name in the user's settings directory and its
// lines, as the add-on writes and reads it and as hosts write it for the
// add-on to read.
#ifndef MIRVANE_SETTINGS_FILE_H
#define MIRVANE_SETTINGS_FILE_H

#include <cstdio>
#include <string>

#include <SupportDefs.h>

inline constexpr char settings_file_name[] = "Mirvane_Settings";
inline constexpr char settings_header_line[] = "# RiscOSMirvane settings version 1.0\n";
// The one setting's name: a line "NAME = VALUE" holds it.
inline constexpr char settings_space_name[] = "color_space";

// The whole file for the colour space `space`: the header line, then the
// setting's line with the value in decimal. Formatted with "%d": the
// digit table of std::to_string is a unique symbol, and one of those in
// the add-on keeps it from ever being unloaded.
inline std::string settings_text(int32 space)
{
    char line[sizeof settings_space_name + 16];
    std::snprintf(line, sizeof line, "%s = %d\n", settings_space_name, int(space));
    return settings_header_line + std::string(line);
}

#endif
