// SPDX-License-Identifier: MIT
// The six output colour spaces: the label the settings view shows for
// each, in the order of its menu, and the name users type for it in the
// hosts.
#ifndef MIRVANE_COLOR_SPACES_H
#define MIRVANE_COLOR_SPACES_H

#include <cstring>

#include <GraphicsDefs.h>
#include <SupportDefs.h>

struct color_space_entry {
    color_space space;
    const char* name;
    const char* label;
};

inline constexpr color_space_entry color_spaces[] = {
    {B_RGB32, "rgb32", "RGB 8:8:8 32 bits"}, {B_RGBA32, "rgba32", "RGBA 8:8:8:8 32 bits"},
    {B_RGB15, "rgb15", "RGB 5:5:5 16 bits"}, {B_RGBA15, "rgba15", "RGBA 5:5:5:1 16 bits"},
    {B_RGB16, "rgb16", "RGB 5:6:5 16 bits"}, {B_CMAP8, "cmap8", "System Palette 8 bits"},
};

// The entry of a colour space value; null outside the six.
inline const color_space_entry* color_space_of(int32 space)
{
    for (const color_space_entry& e : color_spaces)
        if (e.space == space) return &e;
    return nullptr;
}

// The entry a name stands for; null for none.
inline const color_space_entry* color_space_named(const char* name)
{
    for (const color_space_entry& e : color_spaces)
        if (std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

#endif
