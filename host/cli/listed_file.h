// SPDX-License-Identifier: MIT
// A file whose every sprite is converted: listed once from its headers
// alone, then opened again for the conversions of its sprites while any
// are left, so that a batch of many files holds few open and none in
// memory.
#ifndef HOST_CLI_LISTED_FILE_H
#define HOST_CLI_LISTED_FILE_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sprite_file.h"
#include "sprite_source.h"

class ListedFile {
  public:
    explicit ListedFile(std::string path) : fPath(std::move(path)) {}

    // Opens the file and walks its sprites; false, with the reason in
    // `error`, when it cannot be opened. The walk's own error, which
    // leaves the sprites before it listed, is in WalkError.
    bool List(std::string* error);
    const std::vector<sprite_entry>& Sprites() const { return fSprites; }
    const std::string& WalkError() const { return fWalkError; }
    // A listed sprite as messages name it.
    std::string Label(const sprite_entry& sprite) const { return fListed->Label(sprite); }

    // The file for the conversion of one of its sprites, opened on the
    // first call after List; null, with the reason in `error`, when it can
    // no longer be read as it was listed. Each call is followed by one
    // Release; the file closes after the last of its sprites.
    std::shared_ptr<const SpriteSource> Acquire(std::string* error);
    void Release();

  private:
    const std::string fPath;
    std::vector<sprite_entry> fSprites;
    std::string fWalkError;
    std::mutex fLock;
    std::unique_ptr<SpriteSource> fListed; // what was listed, kept closed after
    std::shared_ptr<const SpriteSource> fOpen;
    std::string fOpenError;
    size_t fLeft = 0; // sprites not yet released
};

#endif
