// SPDX-License-Identifier: MIT
// The first sprite of a stream made ready for the add-on: handed over as
// the host hands it (see HandedSprite), identified, and its decoding
// judged against the memory allowed; then translated into the stream a
// host gives, its failures told the same way for every host.
#ifndef HOST_PREPARED_SPRITE_H
#define HOST_PREPARED_SPRITE_H

#include <functional>
#include <optional>
#include <string>

#include <DataIO.h>
#include <TranslatorAddOn.h>

#include "addon.h"
#include "diagnosis.h"
#include "handed_sprite.h"
#include "recording_stream.h"
#include "sprite_extent.h"

// How a sprite is handed over, and what its decoding takes beside the
// add-on's copy of the sprite's words and the host's own file.
struct handing {
    // The whole sprite; else only what identifying reads.
    bool whole = true;
    // Colours as RISC OS shows them, for hosts that make RGBA; else the
    // add-on's own translation of every sprite it reads as it is (the raw
    // bitmap stream).
    bool shown = true;
    // RGBA images of 4 bytes a pixel the decoding makes.
    uint32 images = 1;
    // Bytes the caller already keeps for the sprite (a copy of it).
    uint64 held = 0;
    // What the destination keeps as the rows arrive, from the extent.
    std::function<uint64(const sprite_extent&)> extra;
    // What identifying the same bytes said already: the sprite is then
    // neither identified nor judged again.
    const translator_info* judged = nullptr;
};

// A sprite as the add-on reads it. It refers to itself and to the source:
// it stays where it was made, and the source outlives it.
struct prepared_sprite {
    prepared_sprite() = default;
    prepared_sprite(const prepared_sprite&) = delete;
    prepared_sprite& operator=(const prepared_sprite&) = delete;

    std::string name;                  // what failures name
    HandedSprite handed;               // the source, or the host's file in its place
    std::optional<RecordingStream> in; // what the add-on reads through
    translator_info info = {};         // what identifying said
    bool identified = false;           // extent holds what the header announced
    sprite_extent extent;
};

// Makes `sprite` of the first sprite of `source` as `how` asks: refused
// as too large when its decoding would take more than `budget` bytes
// (none with no_memory_budget); on failure the result says why, naming
// `name`.
result prepare_sprite(const AddOn& translator, BPositionIO& source, const std::string& name, uint64 budget,
                      const handing& how, prepared_sprite* sprite);

// Translates `sprite` into `into`, the stream the add-on writes its
// bitmap stream into; `out`, named `out_name`, records the writes of the
// output the bytes end in. `made`, when given, is what `into` found wrong
// (ok when nothing); it is asked once the add-on returned and its reads
// did not fail.
result translate_prepared(const AddOn& translator, prepared_sprite& sprite, BPositionIO& into,
                          const RecordingStream& out, const std::string& out_name,
                          const std::function<result()>& made = {});

#endif
