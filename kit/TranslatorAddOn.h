// SPDX-License-Identifier: MIT
// What a translator add-on exports; the host finds each name in the loaded
// image.
#ifndef KIT_TRANSLATOR_ADD_ON_H
#define KIT_TRANSLATOR_ADD_ON_H

#include "DataIO.h"
#include "Message.h"
#include "SupportDefs.h"
#include "TranslationDefs.h"

class BView;
class BRect;

extern "C" {
_EXPORT extern const char translatorName[];
_EXPORT extern const char translatorInfo[];
_EXPORT extern int32 translatorVersion;
_EXPORT extern translation_format inputFormats[];
_EXPORT extern translation_format outputFormats[];

_EXPORT status_t Identify(BPositionIO* source, const translation_format* format, BMessage* extension,
                          translator_info* info, uint32 out_type);
_EXPORT status_t Translate(BPositionIO* source, const translator_info* info, BMessage* extension,
                           uint32 out_type, BPositionIO* destination);
_EXPORT status_t MakeConfig(BMessage* extension, BView** view, BRect* extent);
_EXPORT status_t GetConfigMessage(BMessage* extension);
}

// Signatures of the exported functions, for hosts that look them up.
typedef status_t (*identify_func)(BPositionIO*, const translation_format*, BMessage*, translator_info*,
                                  uint32);
typedef status_t (*translate_func)(BPositionIO*, const translator_info*, BMessage*, uint32, BPositionIO*);
typedef status_t (*make_config_func)(BMessage*, BView**, BRect*);
typedef status_t (*get_config_message_func)(BMessage*);

#endif
