// SPDX-License-Identifier: MIT
#include "spaces.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <GraphicsDefs.h>

namespace {

struct space_name {
    const char* name;
    int32 value;
    const char* label;
};

const space_name space_names[] = {
    {"rgb32", B_RGB32, "RGB 8:8:8 32 bits"}, {"rgba32", B_RGBA32, "RGBA 8:8:8:8 32 bits"},
    {"rgb15", B_RGB15, "RGB 5:5:5 16 bits"}, {"rgba15", B_RGBA15, "RGBA 5:5:5:1 16 bits"},
    {"rgb16", B_RGB16, "RGB 5:6:5 16 bits"}, {"cmap8", B_CMAP8, "System Palette 8 bits"},
};

} // namespace

bool parse_space(const char* text, int32* value)
{
    for (const space_name& s : space_names)
        if (std::strcmp(text, s.name) == 0) return *value = s.value, true;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 0);
    if (end == text || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *value = int32(v);
    return true;
}

const char* label_of(int32 space)
{
    for (const space_name& s : space_names)
        if (s.value == space) return s.label;
    return "not one of the six colour spaces";
}
