// SPDX-License-Identifier: MIT
// A read of a sprite file by a host inside another program, bytes pushed
// in as they come (gdk-pixbuf) or pulled from a device (Qt): only the first
// sprite's bytes are kept, its header is judged once, as soon as it can
// be, and what was learned serves the rest of the read.
#ifndef HOST_SPRITE_GATHERING_H
#define HOST_SPRITE_GATHERING_H

#include <functional>
#include <string>

#include <TranslatorAddOn.h>

#include "addon.h"
#include "decode.h"
#include "diagnosis.h"
#include "rgba_rows.h"

class SpriteGathering {
  public:
    // Decodings are judged against `budget`; failures name `name`.
    SpriteGathering(const AddOn& translator, uint64 budget, const std::string& name)
        : fTranslator(translator), fBudget(budget), fName(name)
    {
    }

    // Takes the next bytes: a refusal is final, the read is over. A sprite
    // too large to decode is refused from its header, before its bytes
    // are kept.
    result Add(const void* bytes, size_t size);
    // The header was judged and accepted; Extent() is what it announced.
    bool Judged() const { return fJudged; }
    const sprite_extent& Extent() const { return fExtent; }
    // All the first sprite's bytes are in; more would be dropped.
    bool Complete() const { return fData.Complete(); }
    // What is still wanted, at most `most`.
    size_t Wanted(size_t most) const { return fData.Wanted(most); }
    const std::string& Name() const { return fName; }

    // Once no more bytes come: the sprite translated into `rows`, its
    // header judged now if it was not before.
    result Translate(const rgba_rows& rows);

  private:
    result Judge(bool final);

    const AddOn& fTranslator;
    const uint64 fBudget;
    const std::string fName;
    FirstSpriteBytes fData;
    bool fJudged = false;
    sprite_extent fExtent;
    translator_info fInfo = {};
};

// Reads the first sprite into `gathering` with `read` (bytes into a
// buffer, at most the size given; 0 at the end, minus the system's error
// number on an error) until it is whole or the data ends; ok, or why the
// read is over.
result gather_sprite(SpriteGathering* gathering, const std::function<long(void*, size_t)>& read);

#endif
