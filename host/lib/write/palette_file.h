// SPDX-License-Identifier: MIT
// The colours a sprite is made in from a file of the user's: a RISC OS
// palette file (VDU 19 sequences) or the first sprite of a sprite file.
#ifndef HOST_PALETTE_FILE_H
#define HOST_PALETTE_FILE_H

#include <cstddef>
#include <string>
#include <vector>

#include "SpritePalettes.h"
#include "diagnosis.h"

// The colours of such a file's `size` bytes; unreadable, unnamed, saying
// why not.
result read_palette_bytes(const unsigned char* data, size_t size, std::vector<rgb_triple>* colours);

#endif
