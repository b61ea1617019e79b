// SPDX-License-Identifier: MIT
#include "Path.h"

#include <cstring>

// Holds a path as text guarded by a status. SetTo resets both, stores the directory and lets
// Append join the leaf, while Append alone cannot start an unset path.
status_t BPath::SetTo(const char* path, const char* leaf)
{
    Unset();
    if (path == nullptr || *path == '\0') return fStatus = B_BAD_VALUE;
    fPath = path;
    fStatus = B_OK;
    if (leaf != nullptr) return Append(leaf);
    return B_OK;
}

void BPath::Unset()
{
    fPath.clear();
    fStatus = B_NO_INIT;
}

status_t BPath::Append(const char* leaf)
{
    if (fStatus != B_OK) return fStatus;
    if (leaf == nullptr || *leaf == '\0' || std::strchr(leaf, '/') != nullptr) return B_BAD_VALUE;
    // The path cannot be empty here, as SetTo rejects empty input; "/boot" gains a slash, "/" does
    // not.
    if (fPath.back() != '/') fPath += '/';
    fPath += leaf;
    return B_OK;
}

const char* BPath::Leaf() const
{
    if (fStatus != B_OK) return nullptr;
    const size_t slash = fPath.rfind('/');
    return slash == std::string::npos ? fPath.c_str() : fPath.c_str() + slash + 1;
}
