// SPDX-License-Identifier: MIT
#include "SpriteChange.h"

#include <utility>

#include "SpriteDocument.h"

sprite_trade sprite_trade::same_as(size_t count)
{
    sprite_trade trade;
    trade.rows.resize(count);
    for (size_t i = 0; i < count; ++i) trade.rows[i] = int32(i);
    return trade;
}

void sprite_trade::Hold(sprite_bytes sprite)
{
    held.push_back(std::move(sprite));
    // The size is taken after the push, so held[n] gets row -1 - n: the first held sprite is -1,
    // the second -2.
    rows.push_back(-int32(held.size()));
}

uint64 sprite_trade::Bytes() const
{
    uint64 bytes = uint64(rows.capacity()) * sizeof(int32);
    for (const sprite_bytes& sprite : held) bytes += sprite.capacity();
    return bytes;
}

// Sprites are moved out, so no row or held sprite may be named twice. With A, B, C and rows {0,
// 2}, the sprites become A, C and the trade turns into rows {0, -1, 1} holding B; trading again
// gives back A, B, C.
void trade_sprites(std::vector<sprite_bytes>* sprites, sprite_trade* trade)
{
    std::vector<sprite_bytes> next(trade->rows.size());
    // Where each of the old sprites went, -1 for none.
    std::vector<int32> went(sprites->size(), -1);
    for (size_t i = 0; i < next.size(); ++i) {
        const int32 from = trade->rows[i];
        if (from >= 0) {
            next[i] = std::move((*sprites)[size_t(from)]);
            went[size_t(from)] = int32(i);
        } else {
            next[i] = std::move(trade->held[size_t(-1 - from)]);
        }
    }
    sprite_trade back;
    back.rows.reserve(went.size());
    for (size_t k = 0; k < went.size(); ++k) {
        if (went[k] >= 0)
            back.rows.push_back(went[k]);
        else
            back.Hold(std::move((*sprites)[k]));
    }
    *sprites = std::move(next);
    *trade = std::move(back);
}

SpriteChange::SpriteChange(SpriteDocument* document, sprite_trade after, int current, const QString& what)
    : fDocument(document), fOther(std::move(after)), fCurrent(current)
{
    setText(what);
}

void SpriteChange::redo()
{
    // QUndoStack::push calls this at once, which is what first makes the change; fOther then tells
    // the way back.
    fDocument->Trade(&fOther, fCurrent);
}

void SpriteChange::undo()
{
    fDocument->Trade(&fOther, SpriteDocument::chosen_row);
}

void SpriteChange::Forget()
{
    // With no rows left a trade would empty the file, so the document must keep undo from reaching
    // this command.
    fOther = {};
}
