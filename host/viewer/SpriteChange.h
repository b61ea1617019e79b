// SPDX-License-Identifier: MIT
// One change to a sprite file as the document's history keeps it: the
// file's sprites on the other side of the change, told as this side's
// rows and the few sprites the change holds itself (a renamed one, those
// deleted or added), traded with the document's to make the change and
// traded back to undo it. The sprites move between the two sides, never
// copied, so that a change holds only what differs.
#ifndef HOST_VIEWER_SPRITE_CHANGE_H
#define HOST_VIEWER_SPRITE_CHANGE_H

#include <QString>
#include <QUndoCommand>

#include <vector>

#include <SupportDefs.h>

class SpriteDocument;

using sprite_bytes = std::vector<unsigned char>;

// The sprites of one side of a change, against the other's.
struct sprite_trade {
    // Each sprite in order: a row of the other side (0 on), or one held
    // here, held[-1 - n].
    std::vector<int32> rows;
    std::vector<sprite_bytes> held;

    // The other side as it is: every row in order, none held.
    static sprite_trade same_as(size_t count);
    // Appends held sprite `sprite`.
    void Hold(sprite_bytes sprite);
    // What it takes beside the sprites both sides share.
    uint64 Bytes() const;
};

// Puts the side `trade` tells in place of `sprites`, and turns `trade`
// into the side that was there, told against the new one.
void trade_sprites(std::vector<sprite_bytes>* sprites, sprite_trade* trade);

class SpriteChange : public QUndoCommand {
  public:
    // `after` is the file once changed, told against the file as it is;
    // `current` the sheet's row to choose then; `what` the change in a
    // word or two, as Undo and Redo name it ("Rename"). Undone, the row
    // chosen at the time stays chosen.
    SpriteChange(SpriteDocument* document, sprite_trade after, int current, const QString& what);

    void redo() override;
    void undo() override;
    uint64 Bytes() const { return fOther.Bytes(); }
    // Drops what it holds: it will never be undone or redone again.
    void Forget();

  private:
    SpriteDocument* const fDocument;
    sprite_trade fOther;
    const int fCurrent;
};

#endif
