// SPDX-License-Identifier: MIT
#include "sprite_file.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>

#include "image_format.h"

namespace {

// Reads a sprite file held in memory by stepping from sprite to sprite along their next_offset
// words, and builds a file of one sprite from an entry found that way. list_sprites takes its
// entries from walk and may then replace the error with the name of another image format. Entries
// hold offsets into the caller's data, so one_sprite_file must be given the same bytes. Numbers
// are read and written as little-endian words whatever the host's byte order. The last two
// functions make a name fit for display or for a file name.
constexpr size_t file_header_size = SPRITE_FILE_HEADER_SIZE;
constexpr uint32 file_offset_bias = SPRITE_FILE_OFFSET_BIAS;
constexpr uint32 sprite_header_size = SPRITE_PALETTE_OFFSET;
constexpr size_t name_offset = SPRITE_NAME_OFFSET, name_size = SPRITE_NAME_SIZE;
constexpr uint32 single_first_offset = SPRITE_FIRST_OFFSET;

uint32 le32(const unsigned char* p)
{
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

void put_le32(unsigned char* p, uint32 v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8(v >> (8 * i));
}

std::string at_offset(uint32 index, size_t offset)
{
    return "sprite " + std::to_string(index) + " at byte offset " + std::to_string(offset);
}

// The sprites in order until the count, the free offset or the data ends
// them, or one of them is broken.
sprite_list walk(const unsigned char* data, size_t size)
{
    sprite_list list;
    if (size < file_header_size) {
        list.error = "shorter than a sprite file header";
        return list;
    }
    const uint32 count = le32(data + offsetof(spr_hdr, sprite_count));
    const uint32 first = le32(data + offsetof(spr_hdr, first_offset));
    const uint32 free_offset = le32(data + offsetof(spr_hdr, free_offset));
    size_t limit = size;
    // The free offset can only shorten the walk: a value below the bias or past the data is
    // ignored.
    if (free_offset >= file_offset_bias && free_offset - file_offset_bias < limit)
        limit = free_offset - file_offset_bias;
    // Also keeps the subtraction of the bias below from wrapping.
    if (first < file_header_size + file_offset_bias) {
        list.error = "first sprite offset " + std::to_string(first) + " lies inside the file header";
        return list;
    }
    size_t at = size_t(first) - file_offset_bias;
    if (count > 0 && at >= size) {
        list.error = "first sprite offset " + std::to_string(first) + " lies past the end of the file";
        return list;
    }
    for (uint32 k = 0; k < count && at < limit; ++k) {
        // The loop keeps `at` below `limit`, which never exceeds `size`, so this subtraction
        // cannot wrap.
        if (size - at < sprite_header_size) {
            list.error = at_offset(k, at) + ": its header runs past the end of the file";
            list.needs = uint64(at) + sprite_header_size;
            return list;
        }
        const uint32 next = le32(data + at);
        // The least step also keeps the walk moving: a next_offset of 0 would list the same sprite
        // until the count ran out.
        if (next < sprite_header_size) {
            list.error = at_offset(k, at) + ": next_offset " + std::to_string(next) + " is below " +
                         std::to_string(sprite_header_size);
            return list;
        }
        // Compared with what is left, not by adding, so that a huge next_offset cannot overflow a
        // sum.
        if (next > size - at) {
            list.error = at_offset(k, at) + ": next_offset " + std::to_string(next) +
                         " reaches past the end of the file";
            // The whole length the data must have for this sprite to fit, not the bytes still
            // lacking.
            list.needs = uint64(at) + next;
            return list;
        }
        const char* name = reinterpret_cast<const char*>(data + at + name_offset);
        // strnlen, since a name that fills its field has no zero after it.
        list.sprites.push_back({k, at, next, std::string(name, strnlen(name, name_size))});
        at += next;
    }
    return list;
}

} // namespace

sprite_list list_sprites(const unsigned char* data, size_t size)
{
    sprite_list list = walk(data, size);
    // Named only where the walk finds no sprite: a sprite file may begin
    // with the bytes of a short signature.
    const char* other = list.sprites.empty() && !list.error.empty()
                            ? other_image_format(data, std::min(size, image_signature_size))
                            : nullptr;
    if (other != nullptr) {
        list.error = std::string(other) + ", not a sprite file";
        list.needs = 0;
    }
    return list;
}

std::vector<unsigned char> one_sprite_file(const unsigned char* data, const sprite_entry& sprite)
{
    std::vector<unsigned char> file(file_header_size + sprite.size);
    put_le32(file.data() + offsetof(spr_hdr, sprite_count), 1);
    put_le32(file.data() + offsetof(spr_hdr, first_offset), single_first_offset);
    put_le32(file.data() + offsetof(spr_hdr, free_offset), single_first_offset + sprite.size);
    std::memcpy(file.data() + file_header_size, data + sprite.offset, sprite.size);
    return file;
}

bool read_sprite_header(const unsigned char* data, size_t size, spr_hdr* header)
{
    if (size < SPRITE_HEADER_SIZE) return false;
    uint32 words[SPRITE_HEADER_SIZE / 4];
    // On a big-endian host this also reorders the name's bytes, hence the second copy of the name
    // below.
    for (size_t i = 0; i < SPRITE_HEADER_SIZE / 4; ++i) words[i] = le32(data + 4 * i);
    std::memcpy(header, words, sizeof *header);
    // The name is bytes, as they stand.
    std::memcpy(header->sprite_name, data + offsetof(spr_hdr, sprite_name), sizeof header->sprite_name);
    return true;
}

std::string printable_name(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
    return out;
}

std::string safe_file_name(const std::string& name)
{
    std::string out = name;
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The test for u < 128 keeps a locale from letting letters beyond ASCII through.
        const bool keep = (u < 128 && std::isalnum(u)) || c == '_' || c == '-' || c == '!' || c == '.';
        if (!keep) c = '_';
    }
    // An empty name becomes "_" and ".x" becomes "_.x", so the result is neither empty nor led by
    // a dot.
    if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
    return out;
}
