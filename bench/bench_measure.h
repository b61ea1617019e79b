// SPDX-License-Identifier: MIT
// What the benchmarks time and count: one translation through the exported
// Translate as a host calls it, the memory limit it is measured against,
// the page faults taken and the memory resident.
#ifndef BENCH_BENCH_MEASURE_H
#define BENCH_BENCH_MEASURE_H

#include <cstddef>
#include <vector>

#include "bench_sprites.h"

// A destination large enough for any translation of `pixels` pixels of a
// sprite `width` wide, its pages already touched, as a host's buffer is.
std::vector<unsigned char> bench_destination(uint64_t pixels, uint32_t width);

// Translates `sprite` into `out` from memory to memory; the seconds the
// call took, or a negative number when it failed. `*written` is the length
// of the bitmap stream.
double timed_translation(const AddOn& translator, const bytes& sprite, std::vector<unsigned char>* out,
                         size_t* written);

// Seconds for one memcpy of `size` bytes between buffers already touched,
// best of several.
double memcpy_seconds(size_t size);

// Page faults of the process so far.
long minor_faults();

// The memory resident in the process now, and the most it held since it
// started or since reset_peak_resident, in KiB; -1 when unknown.
long resident_kib();
long peak_resident_kib();
// Starts the peak again from what is resident now; false when the system
// does not let it.
bool reset_peak_resident();

#endif
