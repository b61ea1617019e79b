// SPDX-License-Identifier: MIT
// Loadable images: an add-on is loaded by its path and its exported names
// are looked up, as the platform's kernel does for the Translation Kit.
#ifndef KIT_IMAGE_H
#define KIT_IMAGE_H

#include "SupportDefs.h"

typedef int32 image_id;

enum : int32 {
    B_SYMBOL_TYPE_DATA = 1,
    B_SYMBOL_TYPE_TEXT = 2,
    B_SYMBOL_TYPE_ANY = 5,
};

// Loads the image at `path` and runs its initialisation; answers its id,
// or B_ENTRY_NOT_FOUND when there is no such file, B_BAD_IMAGE_ID when it
// is no image that can be loaded.
image_id load_add_on(const char* path);
// Runs its finalisation and unloads it.
status_t unload_add_on(image_id image);
// Finds an exported name; B_BAD_INDEX when the image has no such name.
status_t get_image_symbol(image_id image, const char* name, int32 symbol_type, void** location);

// One exported name of an image built into the program, for systems that
// load no code at run time (WebAssembly): such images are found by their
// file name, whatever folder the path names.
struct builtin_image_symbol {
    const char* name;
    void* location;
};
// Makes the image `file_name` loadable; `symbols` ends with a null name and
// lives as long as the program.
void register_builtin_image(const char* file_name, const builtin_image_symbol* symbols);

#endif
