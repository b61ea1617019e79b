// SPDX-License-Identifier: MIT
#include "sprite_area.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "FileWords.h"
#include "SpriteFile.h"
#include "counted.h"
#include "diagnosis.h"
#include "sprite_file.h"
#include "sprite_walk.h"
#include "sprite_writer.h"

// Takes a sprite file apart into the bytes of its sprites and puts such an area together again,
// with lookup and replacement by name in between. The extension and the sprites pass through as
// they are, while the header's three words are worked out afresh from counts and sizes when
// joining. Splitting fills a local area first, so the caller's is changed only on success.
result split_sprite_file(const unsigned char* data, size_t size, sprite_area* area)
{
    const sprite_list list = list_sprites(data, size);
    if (list.error.what != outcome::ok) return unnamed(outcome::unreadable, list.error.message);
    const uint32 count = le32(data + offsetof(spr_hdr, sprite_count));
    if (list.sprites.size() != count)
        return unnamed(outcome::unreadable, "its header counts " + counted(count, "sprite", "sprites") +
                                                " but its free offset leaves " +
                                                std::to_string(list.sprites.size()));
    // The stored offset carries a bias; less that, it indexes `data`. Joining adds it back.
    const size_t first = size_t(le32(data + offsetof(spr_hdr, first_offset))) - SPRITE_FILE_OFFSET_BIAS;
    sprite_area out;
    try {
        out.extension.assign(data + SPRITE_FILE_HEADER_SIZE, data + std::min(first, size));
        // Starting at `first` makes the bytes after the header part count as dropped even when
        // there are no sprites.
        size_t end = first;
        for (const sprite_entry& s : list.sprites) {
            out.sprites.emplace_back(data + s.offset, data + s.offset + s.size);
            end = s.offset + s.size;
        }
        // With the last sprite ending at 100 in a file of 112 bytes, 12 are dropped.
        out.dropped = end < size ? size - end : 0;
    } catch (const std::bad_alloc&) {
        return unnamed(outcome::no_memory, no_memory_text);
    }
    *area = std::move(out);
    return {};
}

result join_sprite_file(const sprite_area& area, std::vector<unsigned char>* out)
{
    uint64 size = SPRITE_FILE_HEADER_SIZE + uint64(area.extension.size());
    for (const auto& s : area.sprites) size += s.size();
    // The bias counts towards the limit, since the free offset written below includes it.
    if (size + SPRITE_FILE_OFFSET_BIAS > 0xFFFFFFFFu || area.sprites.size() > 0xFFFFFFFFu)
        return unnamed(outcome::too_large, "the file would take " + std::to_string(size) +
                                               " bytes, more than its 32-bit offsets reach");
    try {
        out->assign(SPRITE_FILE_HEADER_SIZE, 0);
        out->reserve(size_t(size));
        out->insert(out->end(), area.extension.begin(), area.extension.end());
        for (const auto& s : area.sprites) out->insert(out->end(), s.begin(), s.end());
    } catch (const std::bad_alloc&) {
        return unnamed(outcome::no_memory, no_memory_text);
    }
    // Taken after the last insert, as growing the vector could move its bytes.
    unsigned char* p = out->data();
    put_le32(p + offsetof(spr_hdr, sprite_count), uint32(area.sprites.size()));
    put_le32(p + offsetof(spr_hdr, first_offset),
             uint32(SPRITE_FILE_HEADER_SIZE + area.extension.size() + SPRITE_FILE_OFFSET_BIAS));
    put_le32(p + offsetof(spr_hdr, free_offset), uint32(size + SPRITE_FILE_OFFSET_BIAS));
    return {};
}

std::string name_of_sprite(const std::vector<unsigned char>& sprite)
{
    if (sprite.size() < SPRITE_NAME_OFFSET + SPRITE_NAME_SIZE) return {};
    const char* name = reinterpret_cast<const char*>(sprite.data() + SPRITE_NAME_OFFSET);
    // A name that fills the field has no NUL after it, so the length is bounded by the field.
    return std::string(name, strnlen(name, SPRITE_NAME_SIZE));
}

void set_sprite_name(std::vector<unsigned char>* sprite, const std::string& name)
{
    if (sprite->size() < SPRITE_NAME_OFFSET + SPRITE_NAME_SIZE) return;
    unsigned char* field = sprite->data() + SPRITE_NAME_OFFSET;
    // Cleared first, so that a short name leaves no tail of a longer old one.
    std::memset(field, 0, SPRITE_NAME_SIZE);
    std::memcpy(field, name.data(), std::min<size_t>(name.size(), SPRITE_NAME_SIZE));
}

long find_sprite(const sprite_area& area, const std::string& name)
{
    // Of several sprites with one name the first is found, and so it is the one put_sprite
    // replaces.
    for (size_t i = 0; i < area.sprites.size(); ++i)
        if (same_sprite_name(name_of_sprite(area.sprites[i]), name)) return long(i);
    return -1;
}

bool put_sprite(sprite_area* area, const std::vector<unsigned char>& sprite)
{
    const long at = find_sprite(*area, name_of_sprite(sprite));
    if (at >= 0) {
        // Replacing in place keeps the order of the sprites.
        area->sprites[size_t(at)] = sprite;
        return true;
    }
    area->sprites.push_back(sprite);
    return false;
}
