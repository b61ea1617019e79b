// SPDX-License-Identifier: MIT
// Byte-order conversion between the host and the fixed orders of file formats.
#ifndef KIT_BYTE_ORDER_H
#define KIT_BYTE_ORDER_H

#include "SupportDefs.h"
#include "TypeConstants.h"

typedef enum {
    B_SWAP_HOST_TO_LENDIAN = 0,
    B_SWAP_HOST_TO_BENDIAN = 1,
    B_SWAP_LENDIAN_TO_HOST = 2,
    B_SWAP_BENDIAN_TO_HOST = 3,
    B_SWAP_ALWAYS = 4,
} swap_action;

// Converts `length` bytes of items of `type` in place. Only fixed-size
// numeric types are known; anything else is B_BAD_VALUE.
status_t swap_data(type_code type, void* data, size_t length, swap_action action);

bool is_type_swapped(type_code type);

inline uint32 __swap_int32(uint32 value)
{
    return __builtin_bswap32(value);
}
inline uint16 __swap_int16(uint16 value)
{
    return __builtin_bswap16(value);
}
inline uint64 __swap_int64(uint64 value)
{
    return __builtin_bswap64(value);
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define B_HOST_IS_LENDIAN 1
#define B_HOST_IS_BENDIAN 0
#define B_HOST_TO_BENDIAN_INT32(v) __swap_int32(v)
#define B_BENDIAN_TO_HOST_INT32(v) __swap_int32(v)
#define B_HOST_TO_LENDIAN_INT32(v) (uint32)(v)
#define B_LENDIAN_TO_HOST_INT32(v) (uint32)(v)
#define B_HOST_TO_LENDIAN_INT16(v) (uint16)(v)
#else
#define B_HOST_IS_LENDIAN 0
#define B_HOST_IS_BENDIAN 1
#define B_HOST_TO_BENDIAN_INT32(v) (uint32)(v)
#define B_BENDIAN_TO_HOST_INT32(v) (uint32)(v)
#define B_HOST_TO_LENDIAN_INT32(v) __swap_int32(v)
#define B_LENDIAN_TO_HOST_INT32(v) __swap_int32(v)
#define B_HOST_TO_LENDIAN_INT16(v) __swap_int16(v)
#endif

#endif
