// SPDX-License-Identifier: MIT
// Size arithmetic on values that come from outside: every product and sum
// says whether it wrapped, so that a size is either true or refused.
#ifndef KIT_CHECKED_SIZE_H
#define KIT_CHECKED_SIZE_H

#include "SupportDefs.h"

// `*out` = a x b; false, with `*out` unspecified, when it does not fit 64 bits.
inline bool size_mul(uint64 a, uint64 b, uint64* out)
{
    return !__builtin_mul_overflow(a, b, out);
}

// `*out` = a + b; false, with `*out` unspecified, when it does not fit 64 bits.
inline bool size_add(uint64 a, uint64 b, uint64* out)
{
    return !__builtin_add_overflow(a, b, out);
}

// The product of all the factors, false when any step wraps.
template <typename... Rest> bool size_product(uint64* out, uint64 first, Rest... rest)
{
    *out = first;
    return (size_mul(*out, uint64(rest), out) && ...);
}

// The sum of all the terms, false when any step wraps.
template <typename... Rest> bool size_sum(uint64* out, uint64 first, Rest... rest)
{
    *out = first;
    return (size_add(*out, uint64(rest), out) && ...);
}

#endif
