// SPDX-License-Identifier: MIT
#include "host_reads.h"

#include "bench_measure.h"

// Start reads resident memory, then restarts the kernel's peak, so Stop's peak covers only what
// follows; the clock starts last and stops first, leaving those readings untimed.
bool ReadFigures::Start(std::string* error)
{
    fBare = resident_kib();
    if (fBare < 0 || !reset_peak_resident()) {
        *error = "cannot read or restart the peak of resident memory (/proc/self/status, clear_refs)";
        return false;
    }
    fStart = std::chrono::steady_clock::now();
    return true;
}

void ReadFigures::Stop()
{
    fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - fStart).count();
    fPeak = peak_resident_kib();
}
