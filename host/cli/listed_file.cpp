// SPDX-License-Identifier: MIT
#include "listed_file.h"

// List, Acquire and Release share one count and one open file: List records the sprites and sets
// the count, Acquire opens the file when none is held, and the Release that brings the count to
// zero lets go of it. List takes no lock, so it must finish before any thread calls the others.
bool ListedFile::List(std::string* error)
{
    auto source = std::make_unique<SpriteSource>();
    if (const result r = source->Open(fPath); r.what != outcome::ok) {
        *error = r.detail;
        return false;
    }
    fWalkError = source
                     ->Walk([this](const sprite_entry& sprite) {
                         fSprites.push_back(sprite);
                         return true;
                     })
                     .message;
    fLeft = fSprites.size();
    // Kept to compare with when the file opens again; its descriptor is
    // not needed meanwhile.
    fListed = std::move(source);
    fListed->Close();
    return true;
}

std::shared_ptr<const SpriteSource> ListedFile::Acquire(std::string* error)
{
    std::lock_guard<std::mutex> hold(fLock);
    // A failure stays in fOpenError, so later conversions report it without trying the file again.
    if (fOpen == nullptr && fOpenError.empty()) {
        auto source = std::make_shared<SpriteSource>();
        if (const result r = source->Open(fPath); r.what != outcome::ok)
            fOpenError = r.detail;
        else if (source->SameAs(*fListed))
            fOpen = std::move(source);
        else
            fOpenError = "the file changed while its sprites were converted";
    }
    if (fOpen == nullptr) *error = fOpenError;
    return fOpen;
}

void ListedFile::Release()
{
    std::lock_guard<std::mutex> hold(fLock);
    // Callers still holding the shared pointer keep the source alive past this reset.
    if (fLeft > 0 && --fLeft == 0) fOpen.reset();
}
