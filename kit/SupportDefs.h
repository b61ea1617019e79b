// SPDX-License-Identifier: MIT
// Basic integer types and helpers of the support layer.
#ifndef KIT_SUPPORT_DEFS_H
#define KIT_SUPPORT_DEFS_H

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "Errors.h"

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;
typedef uint32 type_code;
typedef int64 off_t64;
typedef int64 bigtime_t;

// Symbols an add-on offers to the host that loads it.
#define _EXPORT __attribute__((visibility("default")))

#endif
