// SPDX-License-Identifier: MIT
// Sprite `index` of a file opened through the C interface, chosen and
// judged from its header as the web host and the command line do it,
// for the calls that decode it.
#ifndef HOST_CAPI_CHOSEN_SPRITE_H
#define HOST_CAPI_CHOSEN_SPRITE_H

#include <optional>
#include <string>

#include <File.h>

#include "capi_support.h"

// Sprite `index` of a file as the add-on is to read it.
struct chosen_sprite {
    sprite_entry entry;
    std::string label;
    BFile whole;                     // the first sprite of a file opened by path
    std::optional<BMemoryIO> memory; // the first sprite of bytes
    std::optional<OneSpriteIO> one;  // any other
    BPositionIO* stream = nullptr;

    chosen_sprite() = default;
    chosen_sprite(const chosen_sprite&) = delete;
    chosen_sprite& operator=(const chosen_sprite&) = delete;
};

// Why the list of the file's sprites ended early, naming the file as the
// command line does.
result list_failure(const mirvane_file& file);

// The sprite at `index`, where the add-on is to read it; or why none is.
result choose(const mirvane_file& file, uint32 index, chosen_sprite* out);

// The same, and what the add-on identifies of it from its header, or its
// refusal.
result judge_chosen(const AddOn& addon, const mirvane_file& file, uint32 index, chosen_sprite* out,
                    sprite_extent* extent);

// What a decoding may take: `images` of the sprite's size beside what the
// add-on takes; judged before anything is allocated.
inline result judged(const mirvane_file& file, const sprite_extent& extent, uint32 images,
                     const std::string& label)
{
    return within_budget(extent, decoding_bytes(extent, images), file.budget, label);
}

// The sprite chosen and judged from its header: what `body` is handed.
template <typename Body>
result with_sprite(const char* what, const mirvane_file* file, uint32 index, Body body)
{
    if (file == nullptr) return capi::misuse(what, "file");
    return capi::with_addon(what, [&](const AddOn& addon) {
        chosen_sprite sprite;
        sprite_extent extent;
        if (result r = judge_chosen(addon, *file, index, &sprite, &extent); r.what != outcome::ok) return r;
        return body(addon, sprite, extent);
    });
}

// The same, its decoding judged to take `images` images beside the
// add-on's before `body` is handed it.
template <typename Body>
result with_judged_sprite(const char* what, const mirvane_file* file, uint32 index, uint32 images, Body body)
{
    return with_sprite(what, file, index,
                       [&](const AddOn& addon, chosen_sprite& sprite, const sprite_extent& extent) {
                           if (result r = judged(*file, extent, images, sprite.label); r.what != outcome::ok)
                               return r;
                           return body(addon, sprite, extent);
                       });
}

#endif
