// SPDX-License-Identifier: MIT
// Words as files hold them, whatever the machine's own order: a sprite
// file's are little-endian, the bitmap stream's header big-endian. Read
// and written a byte at a time, so that no address need be aligned.
#ifndef MIRVANE_FILE_WORDS_H
#define MIRVANE_FILE_WORDS_H

#include <SupportDefs.h>

enum : uint32 { FILE_WORD_BYTES = 4 };

inline constexpr uint32 le16(const unsigned char* p)
{
    return uint32(p[0]) | uint32(p[1]) << 8;
}

inline constexpr uint32 le32(const unsigned char* p)
{
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

inline void put_le32(unsigned char* p, uint32 v)
{
    for (uint32 i = 0; i < FILE_WORD_BYTES; ++i) p[i] = uint8(v >> (8 * i));
}

inline constexpr uint32 be32(const unsigned char* p)
{
    return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | uint32(p[3]);
}

inline void put_be32(unsigned char* p, uint32 v)
{
    for (uint32 i = 0; i < FILE_WORD_BYTES; ++i) p[i] = uint8(v >> (8 * (FILE_WORD_BYTES - 1 - i)));
}

#endif
