// SPDX-License-Identifier: MIT
// One change to a sprite file as the document's undo stack keeps it: the
// file's sprites on the other side of the change, traded with the
// document's to make it and traded back to undo it, so that a change
// holds one area alone.
#ifndef HOST_VIEWER_SPRITE_CHANGE_H
#define HOST_VIEWER_SPRITE_CHANGE_H

#include <QUndoCommand>

#include "sprite_area.h"

class SpriteDocument;

class SpriteChange : public QUndoCommand {
  public:
    // `after` is the file once changed; `current` the sheet's row to
    // choose then. Undone, the row chosen at the time stays chosen.
    SpriteChange(SpriteDocument* document, sprite_area after, int current);

    void redo() override;
    void undo() override;

  private:
    SpriteDocument* const fDocument;
    sprite_area fOther;
    const int fCurrent;
};

#endif
