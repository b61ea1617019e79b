// SPDX-License-Identifier: MIT
// What each tool does with its command line before reading its arguments:
// --help (or -h) prints the usage on standard output and succeeds; any
// other option is refused with the usage on standard error, so that no
// option is ever taken for a file name.
#ifndef TOOLS_TOOL_USAGE_H
#define TOOLS_TOOL_USAGE_H

#include <cstdio>
#include <cstring>

// -1 to go on reading the arguments, else the exit code to end with.
inline int help_or_bad_option(int argc, char** argv, const char* usage)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "unknown option %s\n%s", argv[i], usage);
            return 2;
        }
    }
    return -1;
}

#endif
