// SPDX-License-Identifier: MIT
#include "translate_gate.h"

#include <chrono>

#include <gtest/gtest.h>

#include <DataIO.h>

namespace {

// The bitmap stream's header, before its pixels.
constexpr off_t64 bitmap_header_bytes = 32;
// Only a test that never opens the gate waits this long: it then fails,
// saying so, rather than hangs. Far beyond any wait of the window's tests.
constexpr std::chrono::minutes gate_guard{2};

// Translate is static and gets no gate argument, so it finds its gate here; the constructor sets
// this and the destructor clears it last.
TranslateGate* current = nullptr;

} // namespace

// The add-on's output on its way to the host's stream: the first write
// that carries pixels is handed on in two halves, the gate between them.
class TranslateGate::Stream : public BPositionIO {
  public:
    Stream(TranslateGate& gate, BPositionIO& out) : fGate(gate), fOut(out) {}

    ssize_t Write(const void* buffer, size_t size) override
    {
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        const off_t64 at = fWritten;
        fWritten += off_t64(size);
        // Writes that end within the header go straight on, as does everything after the gate. A
        // 32-byte header written alone ends at 32, so the next write meets the gate.
        if (fAtGate || fWritten <= bitmap_header_bytes) return Passed(fOut.Write(bytes, size), size);
        fAtGate = true;
        // The header part of this write goes wholly into the first half. One write of 672 bytes
        // from 0 gives header 32 and first 32 + 640 / 2 = 352, leaving 320 for after the gate.
        const size_t header = at < bitmap_header_bytes ? size_t(bitmap_header_bytes - at) : 0;
        const size_t first = header + (size - header) / 2;
        const ssize_t before = Passed(fOut.Write(bytes, first), first);
        // A host that cuts the first half short gets no second one, and the translation never
        // waits.
        if (before < ssize_t(first)) return before;
        fGate.Pass();
        const ssize_t after = Passed(fOut.Write(bytes + first, size - first), size - first);
        return after < ssize_t(size - first) ? after : ssize_t(size);
    }
    ssize_t ReadAt(off_t64 position, void* buffer, size_t size) override
    {
        return fOut.ReadAt(position, buffer, size);
    }
    ssize_t WriteAt(off_t64 position, const void* buffer, size_t size) override
    {
        return Passed(fOut.WriteAt(position, buffer, size), size);
    }
    off_t64 Seek(off_t64 position, uint32 mode) override { return fOut.Seek(position, mode); }
    off_t64 Position() const override { return fOut.Position(); }
    status_t SetSize(off_t64 size) override { return fOut.SetSize(size); }
    status_t GetSize(off_t64* size) const override { return fOut.GetSize(size); }

    // Reached the pixels; and the host took less than it was given.
    bool AtGate() const { return fAtGate; }
    bool Refused() const { return fRefused; }

  private:
    ssize_t Passed(ssize_t result, size_t size)
    {
        // The signed comparison makes a negative error count as a refusal too.
        if (result < ssize_t(size)) fRefused = true;
        return result;
    }

    TranslateGate& fGate;
    BPositionIO& fOut;
    off_t64 fWritten = 0;
    bool fAtGate = false;
    bool fRefused = false;
};

TranslateGate::TranslateGate(const AddOn& real) : fReal(real)
{
    EXPECT_EQ(current, nullptr) << "one gate at a time";
    current = this;
    fGated.name = real.name;
    fGated.info = real.info;
    fGated.version = real.version;
    fGated.input_formats = real.input_formats;
    fGated.output_formats = real.output_formats;
    fGated.identify = real.identify;
    fGated.translate = &TranslateGate::Translate;
    fGated.make_config = real.make_config;
    fGated.get_config_message = real.get_config_message;
}

TranslateGate::~TranslateGate()
{
    // Opening comes before the wait: a translation held at the gate would otherwise keep fInside
    // above zero.
    Open();
    std::unique_lock<std::mutex> hold(fLock);
    fChanged.wait_for(hold, gate_guard, [this] { return fInside == 0; });
    current = nullptr;
}

status_t TranslateGate::Translate(BPositionIO* in, const translator_info* info, BMessage* extension,
                                  uint32 type, BPositionIO* out)
{
    TranslateGate& gate = *current;
    {
        // Counted before the real work starts, so the destructor also waits for translations that
        // have yet to reach the gate.
        std::lock_guard<std::mutex> hold(gate.fLock);
        ++gate.fInside;
    }
    status_t status = B_ERROR;
    bool at_gate = false, refused = false;
    if (out == nullptr) {
        status = gate.fReal.translate(in, info, extension, type, out);
    } else {
        Stream through(gate, *out);
        status = gate.fReal.translate(in, info, extension, type, &through);
        at_gate = through.AtGate();
        refused = through.Refused();
    }
    // A translation that fails before its pixels, or fails with no write cut short, adds to
    // neither count.
    gate.Ended(at_gate && status == B_OK && !refused, at_gate && refused);
    return status;
}

void TranslateGate::Hold(size_t free)
{
    std::lock_guard<std::mutex> hold(fLock);
    fOpen = false;
    fFree = free;
    // fWaiting and fInside stay as they are: running translations will still decrement them, and
    // from zero they would wrap.
    fHeld = fWhole = fRefused = 0;
}

void TranslateGate::Open()
{
    std::lock_guard<std::mutex> hold(fLock);
    fOpen = true;
    fChanged.notify_all();
}

void TranslateGate::Pass()
{
    std::unique_lock<std::mutex> hold(fLock);
    if (fOpen) return;
    // Free passes are spent only while the gate is shut: after Hold(2) two translations pass and
    // the third waits.
    if (fFree > 0) {
        --fFree;
        return;
    }
    ++fWaiting;
    ++fHeld;
    // Waiting releases fLock, so the test can read the counts and call Open. A Hold that comes
    // before this thread wakes keeps it waiting.
    const bool opened = fChanged.wait_for(hold, gate_guard, [this] { return fOpen; });
    --fWaiting;
    if (opened) return;
    ADD_FAILURE() << "a translation waited at the gate for two minutes: the test never opened it";
    // Opened for all, so that other translations need not each wait out the guard.
    fOpen = true;
    fChanged.notify_all();
}

void TranslateGate::Ended(bool whole, bool refused)
{
    std::lock_guard<std::mutex> hold(fLock);
    fWhole += whole;
    fRefused += refused;
    --fInside;
    // Notified under the lock, so the destructor cannot see fInside reach zero and destroy
    // fChanged before this call is done.
    fChanged.notify_all();
}

size_t TranslateGate::Counted(size_t TranslateGate::*count) const
{
    std::lock_guard<std::mutex> hold(fLock);
    return this->*count;
}
