// SPDX-License-Identifier: MIT
// Message codes the application layer itself understands.
#ifndef KIT_APP_DEFS_H
#define KIT_APP_DEFS_H

#include "SupportDefs.h"

enum : uint32 {
    B_QUIT_REQUESTED = 0x5F515251, // '_QRQ'
    B_MOUSE_DOWN = 0x5F4D444E,     // '_MDN'
    B_KEY_DOWN = 0x5F4B5944,       // '_KYD'
};

#endif
