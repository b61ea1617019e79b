// SPDX-License-Identifier: MIT
// Mirvane: starts the add-on image as a program, as the platform's loader
// would: loads it, calls its main, and unloads it, which saves a changed
// setting.
#include <cstdio>

#include <image.h>

#include "addon.h"

int main()
{
    const std::string path = default_addon_path();
    const image_id image = load_add_on(path.c_str());
    if (image < 0) {
        std::fprintf(stderr, "Mirvane: cannot load %s: %s\n", path.c_str(),
                     image == B_ENTRY_NOT_FOUND ? "no such file" : "not an add-on image that can be loaded");
        return 1;
    }
    void* entry = nullptr;
    if (get_image_symbol(image, "main", B_SYMBOL_TYPE_TEXT, &entry) != B_OK || entry == nullptr) {
        std::fprintf(stderr, "Mirvane: %s has no main\n", path.c_str());
        unload_add_on(image);
        return 1;
    }
    const int code = reinterpret_cast<int (*)()>(entry)();
    unload_add_on(image);
    return code;
}
