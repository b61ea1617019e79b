// SPDX-License-Identifier: MIT
// Arbitrary bytes as a sprite file: the host's list of its sprites must
// stay inside the data, and each one-sprite file it builds must hold the
// sprite whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sprite_file.h"
#include "sprite_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const sprite_list list = list_sprites(data, size);
    size_t end = 0;
    for (const sprite_entry& sprite : list.sprites) {
        if (sprite.offset < end || sprite.size < 44 || sprite.offset + sprite.size > size) {
            std::fprintf(stderr, "sprite %u lies outside the data or overlaps the one before\n",
                         sprite.index);
            std::abort();
        }
        end = sprite.offset + sprite.size;
        const std::vector<unsigned char> one = one_sprite_file(data, sprite);
        if (one.size() != 12 + sprite.size ||
            std::memcmp(one.data() + 12, data + sprite.offset, sprite.size) != 0)
            std::abort();
    }
    return 0;
}
