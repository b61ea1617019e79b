// SPDX-License-Identifier: MIT
// A file read whole into memory.
#ifndef HOST_WHOLE_FILE_H
#define HOST_WHOLE_FILE_H

#include <string>
#include <vector>

#include <SupportDefs.h>

#include "diagnosis.h"

// Reads all of the regular file `name`, failures naming it: unreadable
// for what is no regular file (a pipe is never waited on, a device never
// read) and too large, before anything is read, beyond `most` bytes.
result read_whole_file(const std::string& name, uint64 most, std::vector<unsigned char>* data);

#endif
