// SPDX-License-Identifier: MIT
#include "image_format.h"

#include <cstring>

namespace {

struct signature {
    size_t at;
    const char* bytes;
    size_t size;
    const char* format;
};

// Each a fixed run of bytes at a fixed place; RIFF and ISO media files
// name their kind a few bytes in. None of these can begin a sprite file
// whose sprite count and offsets make sense, but a sprite file is judged
// by the add-on first: this only names what it refused.
constexpr signature signatures[] = {
    {0, "\x89PNG\r\n\x1a\n", 8, "a PNG image"},
    {0, "\xff\xd8\xff", 3, "a JPEG image"},
    {0, "GIF87a", 6, "a GIF image"},
    {0, "GIF89a", 6, "a GIF image"},
    {8, "WEBP", 4, "a WebP image"},
    {0, "BM", 2, "a BMP image"},
    {0, "II*\0", 4, "a TIFF image"},
    {0, "MM\0*", 4, "a TIFF image"},
    {0, "\xff\x0a", 2, "a JPEG XL image"},
    {4, "ftypavif", 8, "an AVIF image"},
    {4, "ftypheic", 8, "a HEIF image"},
    {4, "ftypmif1", 8, "a HEIF image"},
    {0, "qoif", 4, "a QOI image"},
    {0, "\0\0\1\0", 4, "an ICO image"},
};

} // namespace

const char* other_image_format(const unsigned char* head, size_t size)
{
    for (const signature& s : signatures)
        if (s.at + s.size <= size && std::memcmp(head + s.at, s.bytes, s.size) == 0) return s.format;
    return nullptr;
}

std::string other_format_listing(const unsigned char* head, size_t size)
{
    const char* other = other_image_format(head, size);
    return other != nullptr ? std::string(other) + ", not a sprite file" : std::string();
}
