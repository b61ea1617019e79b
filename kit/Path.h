// SPDX-License-Identifier: MIT
// A file system path built from a directory and a leaf name.
#ifndef KIT_PATH_H
#define KIT_PATH_H

#include <string>

#include "SupportDefs.h"

class BPath {
  public:
    BPath() = default;
    explicit BPath(const char* path) { SetTo(path); }
    BPath(const char* dir, const char* leaf) { SetTo(dir, leaf); }

    // Paths are taken as given, not normalised; a leaf may not hold '/'.
    status_t SetTo(const char* path, const char* leaf = nullptr);
    void Unset();
    status_t Append(const char* leaf);
    status_t InitCheck() const { return fStatus; }

    // nullptr when the path is not set.
    const char* Path() const { return fStatus == B_OK ? fPath.c_str() : nullptr; }
    const char* Leaf() const;

  private:
    std::string fPath;
    status_t fStatus = B_NO_INIT;
};

#endif
