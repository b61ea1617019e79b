// SPDX-License-Identifier: MIT
// Mirvane: starts the add-on image as a program, as the platform's loader
// would: opens it, calls its main, and closes it, which saves a changed
// setting.
#include <cstdio>
#include <dlfcn.h>

#include "addon.h"

int main()
{
    const std::string path = default_addon_path();
    void* image = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (image == nullptr) {
        std::fprintf(stderr, "Mirvane: cannot load %s: %s\n", path.c_str(), dlerror());
        return 1;
    }
    auto* entry = reinterpret_cast<int (*)()>(dlsym(image, "main"));
    if (entry == nullptr) {
        std::fprintf(stderr, "Mirvane: %s has no main\n", path.c_str());
        dlclose(image);
        return 1;
    }
    const int code = entry();
    dlclose(image);
    return code;
}
