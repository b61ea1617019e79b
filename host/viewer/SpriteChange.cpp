// SPDX-License-Identifier: MIT
#include "SpriteChange.h"

#include <utility>

#include "SpriteDocument.h"

SpriteChange::SpriteChange(SpriteDocument* document, sprite_area after, int current)
    : fDocument(document), fOther(std::move(after)), fCurrent(current)
{
}

void SpriteChange::redo()
{
    fDocument->Trade(&fOther, fCurrent);
}

void SpriteChange::undo()
{
    fDocument->Trade(&fOther, SpriteDocument::chosen_row);
}
