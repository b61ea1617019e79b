// SPDX-License-Identifier: MIT
// A file read whole into memory.
#ifndef HOST_WHOLE_FILE_H
#define HOST_WHOLE_FILE_H

#include <string>
#include <vector>

// Reads all of a file; on failure says why.
bool read_whole_file(const std::string& name, std::vector<unsigned char>* data, std::string* error);

#endif
