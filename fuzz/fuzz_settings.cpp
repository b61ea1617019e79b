// SPDX-License-Identifier: MIT
// Arbitrary contents of the settings file, loaded by a fresh settings store.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "PrefsLoader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char dir[] = "/tmp/mirvane-fuzz-settings-XXXXXX";
    if (::mkdtemp(dir) == nullptr) std::abort();
    ::setenv("XDG_CONFIG_HOME", dir, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = settings_file_path();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    // The reader's messages go to standard error; keep them out of the
    // fuzzer's own output.
    FILE* saved = stderr;
    stderr = std::fopen("/dev/null", "w");
    {
        PrefsLoader loaded;
        (void)loaded.color_space.load();
    }
    std::fclose(stderr);
    stderr = saved;
    return 0;
}
