// SPDX-License-Identifier: MIT
// A number told with words that agree with it: "1 byte follows", "2 bytes
// follow".
#ifndef HOST_COUNTED_H
#define HOST_COUNTED_H

#include <string>

#include <SupportDefs.h>

inline std::string counted(uint64 n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

#endif
