// SPDX-License-Identifier: MIT
#include "spaces.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>

#include <ColorSpaces.h>

namespace {

// The order the help and the messages list the names in: by depth.
constexpr color_space listed[] = {B_CMAP8, B_RGB15, B_RGBA15, B_RGB16, B_RGB32, B_RGBA32};

constexpr bool lists_every_space()
{
    for (const color_space space : listed) {
        bool known = false;
        for (const color_space_entry& e : color_spaces) known = known || e.space == space;
        if (!known) return false;
    }
    // With each listed space known, equal counts catch a space added to the table but not to the
    // list.
    return std::size(listed) == std::size(color_spaces);
}
static_assert(lists_every_space(), "the help lists every colour space");

} // namespace

bool parse_space(const char* text, int32* value)
{
    if (const color_space_entry* named = color_space_named(text)) return *value = named->space, true;
    char* end = nullptr;
    errno = 0;
    // Base 0 reads 0x10 as 16 and 010 as octal 8.
    const long long v = std::strtoll(text, &end, 0);
    // The first test catches text with no digits. The value is held in a long long so that one
    // beyond 32 bits is refused here, not cut short.
    if (end == text || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *value = int32(v);
    return true;
}

const char* label_of(int32 space)
{
    const color_space_entry* entry = color_space_of(space);
    return entry != nullptr ? entry->label : "not one of the six colour spaces";
}

std::string space_choices()
{
    std::string out;
    for (const color_space space : listed) {
        if (!out.empty()) out += ", ";
        // Used unchecked: the static_assert has shown that each listed space is in the table.
        out += color_space_of(space)->name;
    }
    return out + " or a number";
}
