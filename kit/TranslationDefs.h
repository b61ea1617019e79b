// SPDX-License-Identifier: MIT
// Records through which translators describe formats and streams.
#ifndef KIT_TRANSLATION_DEFS_H
#define KIT_TRANSLATION_DEFS_H

#include "SupportDefs.h"

// Describes formats in fixed-size records that hold their text inline, so copying a record copies
// its strings. The two structs order name and MIME differently, so positional initialisers do not
// carry over between them.
typedef int32 translator_id;

enum { B_TRANSLATION_TEXT_LENGTH = 251 };

struct translation_format {
    uint32 type;
    uint32 group;
    float quality;
    float capability;
    char MIME[B_TRANSLATION_TEXT_LENGTH];
    char name[B_TRANSLATION_TEXT_LENGTH];
};

struct translator_info {
    uint32 type;
    translator_id translator;
    uint32 group;
    float quality;
    float capability;
    char name[B_TRANSLATION_TEXT_LENGTH];
    char MIME[B_TRANSLATION_TEXT_LENGTH];
};

#endif
