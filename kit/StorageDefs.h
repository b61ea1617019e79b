// SPDX-License-Identifier: MIT
// Open modes and limits of the storage layer.
#ifndef KIT_STORAGE_DEFS_H
#define KIT_STORAGE_DEFS_H

#include <fcntl.h>

#include "SupportDefs.h"

enum : uint32 {
    B_READ_ONLY = O_RDONLY,
    B_WRITE_ONLY = O_WRONLY,
    B_READ_WRITE = O_RDWR,
    B_FAIL_IF_EXISTS = O_EXCL,
    B_CREATE_FILE = O_CREAT,
    B_ERASE_FILE = O_TRUNC,
    B_OPEN_AT_END = O_APPEND,
};

enum { B_PATH_NAME_LENGTH = 1024, B_FILE_NAME_LENGTH = 256 };

#endif
