// SPDX-License-Identifier: MIT
// Telling a file of another image format by its first bytes, so that a
// refusal can say what the file is rather than only what it is not.
#ifndef HOST_IMAGE_FORMAT_H
#define HOST_IMAGE_FORMAT_H

#include <cstddef>
#include <string>

// How many leading bytes other_image_format looks at, at most.
constexpr size_t image_signature_size = 16;

// "a PNG image", "a JPEG image", ... for the formats people hand a sprite
// reader by mistake; null for anything else. `head` holds the file's first
// `size` bytes (fewer than image_signature_size where the file is shorter).
const char* other_image_format(const unsigned char* head, size_t size);

// Why a walk that found no sprite ended, for a file of another format:
// "a PNG image, not a sprite file"; empty for anything else.
std::string other_format_listing(const unsigned char* head, size_t size);

#endif
