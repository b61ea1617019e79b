// SPDX-License-Identifier: MIT
#include "bench_measure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <DataIO.h>
#include <TranslatorFormats.h>

// Times one translation between two memory streams and supplies the figures it is set against: a
// plain memcpy, the page faults so far and the resident memory. The memcpy buffers are written
// before their clock starts, so first-touch faults stay out of that time. The resident figures
// come from /proc/self/status, and a peak belongs to one stretch of work only if
// reset_peak_resident succeeded before it.
std::vector<unsigned char> bench_destination(uint64_t pixels, uint32_t width)
{
    // Four bytes a pixel, with four rows and 32 bytes over: 4096 pixels, 64 wide, give 32 + (4096
    // + 256) * 4 = 17440.
    std::vector<unsigned char> out(32 + size_t(pixels + uint64_t(width) * 4) * 4);
    std::memset(out.data(), 0, out.size());
    return out;
}

double timed_translation(const AddOn& translator, const bytes& sprite, std::vector<unsigned char>* out,
                         size_t* written)
{
    BMemoryIO in(sprite.data(), sprite.size());
    BMemoryIO dest(out->data(), out->size());
    const auto start = std::chrono::steady_clock::now();
    const status_t status =
        translator.translate(&in, &bench_sprite_info, nullptr, B_TRANSLATOR_BITMAP, &dest);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // `*written` is left untouched here, so the sign of the answer has to be looked at first.
    if (status != B_OK) return -1;
    *written = size_t(dest.Position());
    return seconds;
}

double memcpy_seconds(size_t size)
{
    // Kept between calls and only ever grown, so a smaller size reuses pages already touched.
    static size_t buffer_size = 0;
    static std::unique_ptr<char[]> from, to;
    if (buffer_size < size) {
        from.reset(new char[size]);
        to.reset(new char[size]);
        std::memset(from.get(), 1, size);
        std::memset(to.get(), 2, size);
        buffer_size = size;
    }
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.get(), from.get(), size);
        // Nothing reads the copy, so without these two the compiler could drop it.
        benchmark::DoNotOptimize(to.get());
        benchmark::ClobberMemory();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

long minor_faults()
{
    rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

namespace {

// The figure of `field` ("VmRSS:") in /proc/self/status, in KiB.
long status_kib(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    long kib = -1;
    char line[256];
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, field, length) == 0) {
            // %ld skips the blanks after the field's name and stops before the unit.
            if (std::sscanf(line + length, "%ld", &kib) != 1) kib = -1;
            break;
        }
    std::fclose(status);
    return kib;
}

} // namespace

long resident_kib()
{
    return status_kib("VmRSS:");
}

long peak_resident_kib()
{
    return status_kib("VmHWM:");
}

bool reset_peak_resident()
{
    // Linux's way: 5 written to clear_refs sets the peak to what is
    // resident.
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, "5", 1) == 1;
    // close comes first in the expression so that the descriptor is released even when the write
    // failed.
    return ::close(fd) == 0 && written;
}
