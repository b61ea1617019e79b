// SPDX-License-Identifier: MIT
// What every call of the C interface shares: its records, the add-on it
// loads once, failures told as the host library's result, and nothing
// thrown past its edge.
#ifndef HOST_CAPI_SUPPORT_H
#define HOST_CAPI_SUPPORT_H

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "addon.h"
#include "decode.h"
#include "diagnosis.h"
#include "mirvane_records.h"
#include "sprite_area.h"
#include "sprite_file.h"
#include "sprite_source.h"

struct mirvane_error {
    int code;
    std::string message;
    std::string brief;
};

struct mirvane_bytes {
    std::vector<unsigned char> data;
};

struct mirvane_file {
    std::string path;                // the file's, for the first sprite; empty for bytes
    std::string label;               // what messages name the file by; empty for none
    std::vector<unsigned char> copy; // the bytes mirvane_open_bytes keeps
    const unsigned char* data = nullptr;
    size_t size = 0;
    SpriteSource source;
    sprite_list list;
    uint64 budget = in_process_memory_budget;
};

struct mirvane_area {
    sprite_area area;
    std::string label = "the sprite file"; // what messages name it by
};

namespace capi {

// Leaves `r` in `error` when it failed and one is wanted; its code.
int report(const result& r, mirvane_error** error);

// The process's add-on, loaded at the first call; null with why. Each
// module that holds the C interface says where it finds it (see
// addon_place.cpp).
const AddOn* the_addon(result* why);

// Runs `body`; the standard library's lack of memory is a result here,
// told as about `name`, or with no words where even those cannot be had.
template <typename Body> result guarded(const char* name, Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    try {
        return fail(outcome::no_memory, name);
    } catch (const std::bad_alloc&) {
        return {outcome::no_memory, {}};
    }
}

// Runs `body` with the add-on, guarded.
template <typename Body> result with_addon(const char* name, Body body)
{
    return guarded(name, [&] {
        result why;
        const AddOn* addon = the_addon(&why);
        if (addon == nullptr) return why;
        return body(*addon);
    });
}

// A call given what it cannot use (a null handle or buffer).
result misuse(const char* function, const char* what);

// `text` into `out` of `size` bytes, cut short to fit, with its NUL.
void copy_text(const std::string& text, char* out, size_t size);

} // namespace capi

#endif
