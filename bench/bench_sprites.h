// SPDX-License-Identifier: MIT
// The benchmarks' sprites, made in memory, and the add-on loaded with a
// given saved colour space.
#ifndef BENCH_BENCH_SPRITES_H
#define BENCH_BENCH_SPRITES_H

#include <cstdint>
#include <string>

#include <SupportDefs.h>
#include <TranslatorAddOn.h>

#include "addon.h"
#include "sprite_builder.h"

constexpr uint32_t bench_side = 4096;

struct depth_case {
    const char* name;
    uint32_t bpp;
    uint32_t mode;
    bool palette;
};

extern const depth_case bench_depths[6];

struct space_case {
    const char* name;
    int32 value;
};

extern const space_case bench_spaces[6];

// Random pixels (and a random palette when the case has one); a mask, when
// asked, shaped like the masks of real sprites.
bytes make_bench_sprite(const depth_case& d, bool masked, uint32_t width = bench_side,
                        uint32_t height = bench_side);

// What a host hands Translate for a sprite file.
extern const translator_info bench_sprite_info;

// The add-on, loaded with a given saved colour space, reloaded when the
// space changes.
class SpaceAddOn {
  public:
    SpaceAddOn();
    ~SpaceAddOn();
    SpaceAddOn(const SpaceAddOn&) = delete;
    SpaceAddOn& operator=(const SpaceAddOn&) = delete;
    const AddOn& For(int32 space);

  private:
    AddOn fAddon;
    int32 fSpace = -1;
    std::string fDir;
};

#endif
