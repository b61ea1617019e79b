// SPDX-License-Identifier: MIT
// A read of a sprite file by a host inside another program, bytes pushed
// in as they come (gdk-pixbuf) or pulled from a device (Qt): only the first
// sprite's bytes are kept, its header is judged once, as soon as it can
// be, and what was learned serves the rest of the read. From a device that
// can seek, no bytes are kept: the header is judged from the device's
// first bytes and the add-on reads the sprite where it lies.
#ifndef HOST_SPRITE_GATHERING_H
#define HOST_SPRITE_GATHERING_H

#include <functional>
#include <string>

#include <TranslatorAddOn.h>

#include "addon.h"
#include "decode.h"
#include "device_stream.h"
#include "diagnosis.h"
#include "first_sprite_bytes.h"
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

    // Judges the header from `head`, the first bytes of a device that can
    // seek (all that Identify reads, or all the device holds), keeping
    // none of them; the sprite is then translated from the device.
    result JudgeHead(const void* head, size_t size);
    // Once JudgeHead accepted it: the file's bytes up to the first
    // sprite's end.
    uint64 LiesIn() const { return fLiesIn; }

    // Once no more bytes come: the sprite translated into `rows`, its
    // header judged now if it was not before. The bytes are let go as the
    // first rows come, before `rows` is started: the read is over.
    result Translate(const rgba_rows& rows);
    // The sprite judged by JudgeHead translated into `rows`, read with
    // `read` where it lies in a device holding `held` bytes from `start`,
    // where the file starts; the device is read no further than the first
    // sprite's end.
    result Translate(const rgba_rows& rows, const device_reader& read, uint64 start, uint64 held);

  private:
    result Judge(bool final);
    // Judges the header in `stream`, the file's first bytes.
    result JudgeStream(BPositionIO& stream);

    const AddOn& fTranslator;
    const uint64 fBudget;
    const std::string fName;
    FirstSpriteBytes fData;
    bool fJudged = false;
    sprite_extent fExtent;
    translator_info fInfo = {};
    uint64 fLiesIn = 0;
};

// A read that failed with the system's error number `error`.
result read_failure(const std::string& name, int error);

// Reads the first sprite into `gathering` with `read` (bytes into a
// buffer, at most the size given; 0 at the end, minus the system's error
// number on an error) until it is whole or the data ends; ok, or why the
// read is over.
result gather_sprite(SpriteGathering* gathering, const std::function<long(void*, size_t)>& read);

#endif
