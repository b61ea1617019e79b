// SPDX-License-Identifier: MIT
// The add-on with its translations held at a gate the test opens: each
// stops half-way through handing on its bitmap, so that the work stands
// still while the test looks at what the window does meanwhile, and the
// test asserts the order of events instead of how long anything took.
#ifndef TESTS_TRANSLATE_GATE_H
#define TESTS_TRANSLATE_GATE_H

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "addon.h"

class TranslateGate {
  public:
    // Over `real`, which outlives the gate; open until Hold. The add-on's
    // functions carry no state of their own, so one gate at a time.
    explicit TranslateGate(const AddOn& real);
    // Opens the gate and waits for the translations still going through it.
    ~TranslateGate();
    TranslateGate(const TranslateGate&) = delete;
    TranslateGate& operator=(const TranslateGate&) = delete;

    // `real`, its translations through the gate: what the window is given.
    const AddOn& Translator() const { return fGated; }

    // From now on, `free` more translations go through; every one after
    // them waits at the gate, half its bitmap handed on, until Open. The
    // counts below start again.
    void Hold(size_t free = 0);
    void Open();

    // Translations waiting at the gate now, and that waited there.
    size_t Waiting() const { return Counted(&TranslateGate::fWaiting); }
    size_t Held() const { return Counted(&TranslateGate::fHeld); }
    // Translations whose whole bitmap the host took, and whose bitmap it
    // refused before the end.
    size_t Whole() const { return Counted(&TranslateGate::fWhole); }
    size_t Refused() const { return Counted(&TranslateGate::fRefused); }

  private:
    class Stream;
    static status_t Translate(BPositionIO* in, const translator_info* info, BMessage* extension, uint32 type,
                              BPositionIO* out);
    // At the gate: goes through while it is open or a free pass is left.
    void Pass();
    void Ended(bool whole, bool refused);
    size_t Counted(size_t TranslateGate::*count) const;

    const AddOn& fReal;
    AddOn fGated;
    mutable std::mutex fLock;
    std::condition_variable fChanged;
    bool fOpen = true;
    size_t fFree = 0;
    size_t fInside = 0;
    size_t fWaiting = 0, fHeld = 0, fWhole = 0, fRefused = 0;
};

#endif
