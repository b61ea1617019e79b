// SPDX-License-Identifier: MIT
// Mirvane: starts the add-on image as a program, as the platform's loader
// would: loads it, calls its main, and unloads it, which saves a changed
// setting.
#include <cstdio>
#include <cstring>

#include <image.h>

#include "addon.h"
#include "mirvane_version.h"

namespace {

const char usage_text[] = "Usage: Mirvane\n"
                          "\n"
                          "Opens the Mirvane translator's settings window, whose menu chooses the\n"
                          "colour space RISC OS sprites are translated into; the choice is saved\n"
                          "when the window is closed.\n"
                          "\n"
                          "Options:\n"
                          "  --help         show this help\n"
                          "  --version      show the version\n"
                          "\n"
                          "Exit status: 0 when the window was closed, 1 when the display could not be\n"
                          "opened or was lost or the add-on could not be loaded, 2 usage error.\n";

} // namespace

int main(int argc, char** argv)
{
    // Options count only as the sole argument: "--help --version" falls through to the usage error
    // and exits with 2.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    // Answered before any image is loaded, so the version can be shown even where the add-on is
    // absent.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Mirvane %s\n", MIRVANE_VERSION);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "Mirvane: takes no arguments, only --help or --version\n");
        return 2;
    }
    const std::string path = default_addon_path();
    // Calls the kit directly rather than through load_addon: only `main` is needed here, not the
    // translator's exports. A negative id is an error code, which picks the words of the message.
    const image_id image = load_add_on(path.c_str());
    if (image < 0) {
        std::fprintf(stderr, "Mirvane: cannot load %s: %s\n", path.c_str(),
                     image == B_ENTRY_NOT_FOUND ? "no such file" : "not an add-on image that can be loaded");
        return 1;
    }
    void* entry = nullptr;
    // The image is already loaded at this point, so this way out has to unload it as well.
    if (get_image_symbol(image, "main", B_SYMBOL_TYPE_TEXT, &entry) != B_OK || entry == nullptr) {
        std::fprintf(stderr, "Mirvane: %s has no main\n", path.c_str());
        unload_add_on(image);
        return 1;
    }
    // `main` is called without arguments, and what it returns becomes this program's exit status.
    const int code = reinterpret_cast<int (*)()>(entry)();
    // Unload only after `main` has returned: its code lies in the image, and `entry` must not be
    // called from here on.
    unload_add_on(image);
    return code;
}
