// SPDX-License-Identifier: MIT
#include "chosen_sprite.h"

#include "image_format.h"

result list_failure(const mirvane_file& file)
{
    const std::string& why = file.list.error.message;
    return {outcome::not_sprite, file.label.empty() ? why : file.label + ": " + why, "not a sprite"};
}

result choose(const mirvane_file& file, uint32 index, chosen_sprite* out)
{
    const sprite_list& list = file.list;
    // A sprite the list breaks at, cut short by the end of the file, is
    // truncated in the words the command line gives a cut file.
    if (index > 0 && index == list.sprites.size() && list.needs > 0)
        return truncation(file.source.Label({index, 0, 0, {}}), file.source.Size(), list.needs);
    if (index >= list.sprites.size() && (index > 0 || !list.sprites.empty()))
        return list.sprites.empty() && list.error.what != outcome::ok
                   ? list_failure(file)
                   : fail(outcome::not_sprite, file.source.Label({index, 0, 0, {}}),
                          "the file has no such sprite");
    // Bytes of another image format are no sprite file at all: told as
    // the list tells them, naming the format.
    if (index == 0 && list.sprites.empty() && list.error.what != outcome::ok) {
        unsigned char head[image_signature_size];
        const ssize_t got = file.source.ReadSome(0, head, sizeof head);
        if (got > 0 && other_image_format(head, size_t(got)) != nullptr) return list_failure(file);
    }
    // A list that ends before its first sprite leaves that one to the
    // add-on as the file holds it, as `convert IN OUT` does, so that the
    // refusal names the rule it breaks.
    const bool listed = index < list.sprites.size();
    out->entry = listed ? list.sprites[index] : sprite_entry{0, SPRITE_START, 0, {}};
    // Unlisted, it is the file as `convert IN OUT` names it.
    out->label = listed || file.label.empty() ? file.source.Label(out->entry) : file.label;
    // The add-on reads the first sprite alone: the file as it is serves
    // for one where the add-on looks for it, a one-sprite file read where
    // it lies for every other.
    if (out->entry.offset == SPRITE_START && !file.path.empty()) {
        if (out->whole.SetTo(file.path.c_str(), B_READ_ONLY) != B_OK)
            return fail(outcome::unreadable, out->label, "the file is no longer there");
        out->stream = &out->whole;
    } else if (out->entry.offset == SPRITE_START) {
        out->memory.emplace(static_cast<const void*>(file.data), file.size);
        out->stream = &*out->memory;
    } else {
        out->one.emplace(file.source, out->entry);
        out->stream = &*out->one;
    }
    return {};
}

result judge_chosen(const AddOn& addon, const mirvane_file& file, uint32 index, chosen_sprite* out,
                    sprite_extent* extent)
{
    if (result r = choose(file, index, out); r.what != outcome::ok) return r;
    return sprite_extent_of(addon, *out->stream, out->label, extent);
}
