// SPDX-License-Identifier: MIT
// Arbitrary bytes as a file the window opens, through what its list model
// does without its widgets: the file read where it lies, its sprites
// walked, each decoded as a tile and large within small budgets. A tile
// must fit its side or be refused, the large view must be the extent's
// size with the pixels a whole decoding gives, and every budget must be
// whole again afterwards.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <DataIO.h>
#include <GraphicsDefs.h>

#include "decode.h"
#include "memory_budget.h"
#include "settings_override.h"
#include "shown_size.h"
#include "sprite_decoding.h"
#include "sprite_source.h"

namespace {

AddOn translator;
// A few sprites a file, a few MiB each: the fuzzer looks for faults, not
// for large sprites.
constexpr size_t most_sprites = 8;
constexpr uint64 budget_bytes = uint64(8) << 20;
constexpr uint32 side = 96;

[[noreturn]] void broken(const char* what, size_t sprite)
{
    std::fprintf(stderr, "sprite %zu: %s\n", sprite, what);
    std::abort();
}

void check_tile(const decoded_tile& tile, size_t k)
{
    if (tile.image.isNull() == tile.refusal.isEmpty())
        broken("a tile is both or neither shown and refused", k);
    if (tile.image.isNull()) return;
    if (tile.image.width() > int(side) || tile.image.height() > int(side))
        broken("a tile larger than its side", k);
    if (!tile.reduced && (uint32(tile.image.width()) != tile.extent.width ||
                          uint32(tile.image.height()) != tile.extent.height))
        broken("a whole tile not the extent's size", k);
}

void check_large(const AddOn& addon, const SpriteSource& source, const sprite_entry& sprite,
                 const decoded_large& large, size_t k)
{
    if (large.image.isNull() == large.refusal.isEmpty())
        broken("the large view both or neither shown and refused", k);
    if (large.image.isNull()) return;
    const sprite_extent& e = large.extent;
    if (uint32(large.image.width()) != e.width || uint32(large.image.height()) != e.height)
        broken("the large view not the extent's size", k);
    // Row by row as the window takes them, or whole as the other hosts do:
    // the same pixels.
    OneSpriteIO stream(source, sprite);
    rgba_bitmap whole;
    if (decode_to_rgba(addon, stream, "fuzz", &whole, budget_bytes).what != outcome::ok) return;
    if (whole.width != e.width || whole.height != e.height) broken("the whole decoding's size differs", k);
    for (uint32 y = 0; y < e.height; ++y)
        for (uint32 x = 0; x < e.width; ++x) {
            const uint8* p = whole.pixels.data() + (size_t(y) * e.width + x) * 4;
            if (large.image.pixel(int(x), int(y)) != qRgba(p[0], p[1], p[2], p[3]))
                broken("the large view's pixels differ from a whole decoding", k);
        }
    QSize size;
    for (const uint32 zoom : {1u, 64u})
        if (shown_size(e.width, e.height, e.shape, zoom, &size) &&
            (uint64(size.width()) > max_shown_side || uint64(size.height()) > max_shown_side))
            broken("a shown size past a widget's", k);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const int32 full_colour = B_RGBA32;
    if (const result r = load_addon_in_space(MIRVANE_ADDON_PATH, &full_colour, &translator);
        r.what != outcome::ok) {
        std::fprintf(stderr, "%s\n", r.message.c_str());
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A file that lives in memory alone, opened by name as the window
    // opens one.
    const int fd = ::memfd_create("window", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size > 0 && ::write(fd, data, size) != ssize_t(size)) {
        ::close(fd);
        return 0;
    }
    SpriteSource source;
    if (source.Open("/proc/self/fd/" + std::to_string(fd)).what != outcome::ok)
        broken("a regular file refused", 0);
    ::close(fd);
    if (source.Size() != size) broken("the file's size differs", 0);
    const auto tiles = std::make_shared<MemoryBudget>(budget_bytes);
    const auto large_budget = std::make_shared<MemoryBudget>(budget_bytes);
    const std::atomic<bool> cancelled{false};
    size_t k = 0;
    source.Walk([&](const sprite_entry& sprite) {
        if (sprite.offset + uint64(sprite.size) > size) broken("a sprite past the end of the file", k);
        decoded_tile tile;
        if (!decode_tile(translator, source, sprite, "fuzz", side, tiles, cancelled, &tile))
            broken("a tile given up uncancelled", k);
        check_tile(tile, k);
        {
            decoded_large large;
            if (!decode_large(translator, source, sprite, "fuzz", large_budget, cancelled, &large))
                broken("the large view given up uncancelled", k);
            check_large(translator, source, sprite, large, k);
        }
        return ++k < most_sprites;
    });
    // Everything taken was given back.
    if (tiles->Taken() != 0 || large_budget->Taken() != 0) broken("a budget not given back", k);
    if (tiles->Peak() > budget_bytes || large_budget->Peak() > budget_bytes) broken("a budget overspent", k);
    return 0;
}
