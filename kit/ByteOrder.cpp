// SPDX-License-Identifier: MIT
#include "ByteOrder.h"

#include <cstring>

namespace {

// Reverses the bytes of each number in a buffer, in place, when the requested conversion and the
// host's order differ. swap_data takes the item width from item_size and asks needs_swap whether
// there is work to do; is_type_swapped consults the same width table.
bool needs_swap(swap_action action)
{
    switch (action) {
    case B_SWAP_HOST_TO_LENDIAN:
    case B_SWAP_LENDIAN_TO_HOST:
        return B_HOST_IS_BENDIAN;
    case B_SWAP_HOST_TO_BENDIAN:
    case B_SWAP_BENDIAN_TO_HOST:
        return B_HOST_IS_LENDIAN;
    case B_SWAP_ALWAYS:
        return true;
    }
    return false;
}

// Size of one item of a type, 0 when the type is not a plain number.
size_t item_size(type_code type)
{
    switch (type) {
    case B_INT32_TYPE:
    case B_UINT32_TYPE:
    case B_FLOAT_TYPE:
    case B_RECT_TYPE:  // four floats
    case B_POINT_TYPE: // two floats
        return 4;
    case B_INT64_TYPE:
        return 8;
    default:
        return 0;
    }
}

} // namespace

// Tells whether swap_data knows the type, whatever the host's order.
bool is_type_swapped(type_code type)
{
    return item_size(type) > 1;
}

status_t swap_data(type_code type, void* data, size_t length, swap_action action)
{
    const size_t size = item_size(type);
    // Checked before the byte order, so bad arguments fail alike on every host. Ten bytes of
    // 4-byte items are refused; zero bytes pass and change nothing.
    if (data == nullptr || size == 0 || length % size != 0) return B_BAD_VALUE;
    if (!needs_swap(action)) return B_OK;
    auto* bytes = static_cast<unsigned char*>(data);
    for (size_t at = 0; at < length; at += size) {
        if (size == 4) {
            uint32 v;
            // Copied through a local because the buffer need not be aligned for the number type.
            std::memcpy(&v, bytes + at, 4);
            v = __swap_int32(v);
            std::memcpy(bytes + at, &v, 4);
        } else {
            uint64 v;
            std::memcpy(&v, bytes + at, 8);
            v = __swap_int64(v);
            std::memcpy(bytes + at, &v, 8);
        }
    }
    return B_OK;
}
