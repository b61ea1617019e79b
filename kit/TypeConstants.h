// SPDX-License-Identifier: MIT
// Type codes of the data kinds the kit can describe.
#ifndef KIT_TYPE_CONSTANTS_H
#define KIT_TYPE_CONSTANTS_H

#include "SupportDefs.h"

enum : type_code {
    B_ANY_TYPE = 0x414E5954,       // 'ANYT'
    B_BOOL_TYPE = 0x424F4F4C,      // 'BOOL'
    B_FLOAT_TYPE = 0x464C4F54,     // 'FLOT'
    B_INT32_TYPE = 0x4C4F4E47,     // 'LONG'
    B_INT64_TYPE = 0x4C4C4E47,     // 'LLNG'
    B_MESSENGER_TYPE = 0x4D534E47, // 'MSNG'
    B_POINT_TYPE = 0x42505E54,     // 'BPNT'
    B_RECT_TYPE = 0x52454354,      // 'RECT'
    B_STRING_TYPE = 0x43535452,    // 'CSTR'
    B_UINT32_TYPE = 0x554C4E47,    // 'ULNG'
};

#endif
