// Arbitrary bitmap streams through the host's PNG export.
#include <cstdint>
#include <string>

#include "bitmap_png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t written = 0;
    std::string error;
    write_png(
        data, size,
        [&](const void*, size_t n) {
            written += n;
            return written < (size_t(64) << 20);
        },
        &error);
    return 0;
}
