// SPDX-License-Identifier: MIT
#include "sprite_walk.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "FileWords.h"
#include "image_format.h"

namespace {

// Follows the chain of sprite headers through a byte_reader and hands each sprite to a visitor
// before moving to the next. walk_listed does the stepping and checking; walk_sprites wraps it
// and, when an error comes before the first sprite, looks at the opening bytes for another image
// format. list_sprites runs the same walk over memory. Sprites already handed out are not taken
// back when a later one is bad.
constexpr uint64 file_header_size = SPRITE_FILE_HEADER_SIZE;
// Offsets in the file header are larger than byte positions by this much; a sprite's next_offset
// has no such bias and counts from the sprite's own start.
constexpr uint32 file_offset_bias = SPRITE_FILE_OFFSET_BIAS;
constexpr uint32 sprite_header_size = SPRITE_PALETTE_OFFSET;
constexpr size_t name_offset = SPRITE_NAME_OFFSET, name_size = SPRITE_NAME_SIZE;

std::string at_offset(uint32 index, uint64 offset)
{
    return "sprite " + std::to_string(index) + " at byte offset " + std::to_string(offset);
}

// What ends a walk: the file is no sprite file (or not whole).
result not_sprites(const std::string& why)
{
    return unnamed(outcome::not_sprite, why);
}

// Asks `read` only for bytes below `size`, which the readers here rely on. `needs` is written only
// where a sprite runs past the end, so the caller sets it to 0 first.
result walk_listed(const byte_reader& read, uint64 size, const sprite_visitor& each, uint64& needs)
{
    if (size < file_header_size) return not_sprites("shorter than a sprite file header");
    unsigned char file_header[file_header_size];
    if (result r = read(0, file_header, sizeof file_header); r.what != outcome::ok) return r;
    const uint32 count = le32(file_header + offsetof(spr_hdr, sprite_count));
    const uint32 first = le32(file_header + offsetof(spr_hdr, first_offset));
    const uint32 free_offset = le32(file_header + offsetof(spr_hdr, free_offset));
    uint64 limit = size;
    // The free offset can only shorten the walk. In a file of 1000 bytes, one that stands for
    // position 800 stops it there; one below the bias, or for 1200, is ignored.
    if (free_offset >= file_offset_bias && free_offset - file_offset_bias < limit)
        limit = free_offset - file_offset_bias;
    // Also keeps the subtraction below from wrapping.
    if (first < file_header_size + file_offset_bias)
        return not_sprites("first sprite offset " + std::to_string(first) + " lies inside the file header");
    uint64 at = uint64(first) - file_offset_bias;
    // With a count of 0 the first offset is not held to the file's size: the walk ends with no
    // sprites and no error.
    if (count > 0 && at >= size)
        return not_sprites("first sprite offset " + std::to_string(first) + " lies past the end of the file");
    // Reaching either bound is a normal end: a count of 5 whose sprites meet the limit after 3
    // gives 3 and no error.
    for (uint32 k = 0; k < count && at < limit; ++k) {
        if (size - at < sprite_header_size) {
            needs = at + sprite_header_size;
            return not_sprites(at_offset(k, at) + ": its header runs past the end of the file");
        }
        unsigned char header[sprite_header_size];
        if (result r = read(at, header, sizeof header); r.what != outcome::ok)
            return unnamed(r.what, at_offset(k, at) + ": " + r.message);
        const uint32 next = le32(header);
        // Besides being malformed, a next_offset of 0 would keep the walk on the same sprite.
        if (next < sprite_header_size)
            return not_sprites(at_offset(k, at) + ": next_offset " + std::to_string(next) + " is below " +
                               std::to_string(sprite_header_size));
        // Compared with what is left, not by adding. At 900 in a file of 1000 bytes, a next_offset
        // of 200 exceeds the 100 left, and `needs` becomes 1100.
        if (next > size - at) {
            needs = at + next;
            return not_sprites(at_offset(k, at) + ": next_offset " + std::to_string(next) +
                               " reaches past the end of the file");
        }
        const char* name = reinterpret_cast<const char*>(header + name_offset);
        // A name that fills its field has no closing zero, so its length is bounded by the field.
        if (!each({k, size_t(at), next, std::string(name, strnlen(name, name_size))})) return {};
        at += next;
    }
    return {};
}

} // namespace

result walk_sprites(const byte_reader& read, uint64 size, const sprite_visitor& each, uint64* needs)
{
    bool any = false;
    uint64 own_needs = 0;
    const result error = walk_listed(
        read, size,
        [&](const sprite_entry& sprite) {
            any = true;
            return each(sprite);
        },
        own_needs);
    if (needs != nullptr) *needs = own_needs;
    if (error.what == outcome::ok || any) return error;
    // Named only where the walk finds no sprite: a sprite file may begin
    // with the bytes of a short signature.
    unsigned char head[image_signature_size];
    const size_t got = size_t(std::min<uint64>(size, sizeof head));
    // If the opening bytes cannot be read, the walk's first error stands.
    if (got == 0 || read(0, head, got).what != outcome::ok) return error;
    const std::string other = other_format_listing(head, got);
    if (other.empty()) return error;
    // Any size worked out above came from reading another format's bytes as sprite headers.
    if (needs != nullptr) *needs = 0;
    return not_sprites(other);
}

sprite_list list_sprites(const unsigned char* data, size_t size)
{
    sprite_list list;
    // Has no bounds check of its own: the walk keeps each read within `size`.
    const byte_reader in_memory = [data](uint64 offset, void* into, size_t n) {
        std::memcpy(into, data + offset, n);
        return result{};
    };
    list.error = walk_sprites(
        in_memory, size,
        [&list](const sprite_entry& sprite) {
            list.sprites.push_back(sprite);
            return true;
        },
        &list.needs);
    return list;
}
