// SPDX-License-Identifier: MIT
// A sprite of a file decoded for the window, within the window's memory:
// for its tile, reduced as its rows arrive to at most a tile's picture, or
// whole for the large view.
#ifndef HOST_VIEWER_SPRITE_DECODING_H
#define HOST_VIEWER_SPRITE_DECODING_H

#include <QImage>
#include <QString>

#include <atomic>
#include <memory>
#include <string>

#include "addon.h"
#include "decode.h"
#include "memory_budget.h"
#include "sprite_source.h"

struct decoded_tile {
    QImage image;         // ARGB32; null when refused
    bool reduced = false; // shape and reduction applied: shown as it is
    sprite_extent extent;
    QString refusal; // the host's diagnosis when the add-on refused it
    QString brief;   // a few words of it, for the tile
};

struct decoded_large {
    QImage image; // ARGB32, pixel for pixel; null when refused
    sprite_extent extent;
    QString refusal;
    QString brief;
    std::shared_ptr<BudgetHold> hold; // the image's share of the budget
};

// Each false only when `cancelled` stopped it first. `label` names the
// sprite in messages.
bool decode_tile(const AddOn& translator, const SpriteSource& source, const sprite_entry& sprite,
                 const std::string& label, uint32 side, const std::shared_ptr<MemoryBudget>& budget,
                 const std::atomic<bool>& cancelled, decoded_tile* tile);
bool decode_large(const AddOn& translator, const SpriteSource& source, const sprite_entry& sprite,
                  const std::string& label, const std::shared_ptr<MemoryBudget>& budget,
                  const std::atomic<bool>& cancelled, decoded_large* large);

#endif
