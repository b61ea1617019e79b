// SPDX-License-Identifier: MIT
// The standard bitmap stream that image translators read and write.
#ifndef KIT_TRANSLATOR_FORMATS_H
#define KIT_TRANSLATOR_FORMATS_H

#include "GraphicsDefs.h"
#include "SupportDefs.h"

enum : uint32 {
    B_TRANSLATOR_BITMAP = 0x62697473, // 'bits'
};

struct BRectData {
    float left, top, right, bottom;
};

// The stream's 32-byte header; every field big-endian in the stream.
struct TranslatorBitmap {
    uint32 magic; // B_TRANSLATOR_BITMAP
    BRectData bounds;
    uint32 rowBytes;
    color_space colors;
    uint32 dataSize;
};

enum { B_TRANSLATOR_BITMAP_HEADER_SIZE = 32 };

static_assert(sizeof(TranslatorBitmap) == B_TRANSLATOR_BITMAP_HEADER_SIZE, "the bitmap header is 32 bytes");

#endif
