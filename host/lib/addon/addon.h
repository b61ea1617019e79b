// SPDX-License-Identifier: MIT
// Loading a translator add-on by name, as the platform's Translation Kit
// does: the kit's load_add_on of the image, get_image_symbol of each
// exported name.
#ifndef HOST_ADDON_H
#define HOST_ADDON_H

#include <string>

#include <TranslatorAddOn.h>
#include <image.h>

#include "diagnosis.h"

struct AddOn {
    image_id image = -1;
    const char* name = nullptr;
    const char* info = nullptr;
    int32 version = 0;
    const translation_format* input_formats = nullptr;
    const translation_format* output_formats = nullptr;
    identify_func identify = nullptr;
    translate_func translate = nullptr;
    make_config_func make_config = nullptr;               // null when it has no settings view
    get_config_message_func get_config_message = nullptr; // null when it has no settings

    AddOn() = default;
    AddOn(const AddOn&) = delete;
    AddOn& operator=(const AddOn&) = delete;
    // Unloading runs the image's static finalisation.
    ~AddOn() { Unload(); }
    void Unload();
    bool Loaded() const { return image >= 0; }
};

// Loads the image at `path` and finds every exported name; unreadable,
// named as addon_label says, when it cannot.
result load_addon(const std::string& path, AddOn* out);

// What a failure to load the add-on at `path` names: "cannot load the
// add-on PATH".
std::string addon_label(const std::string& path);

// The add-on built or installed beside this program.
std::string default_addon_path();

// The add-on built or installed beside the module that holds `address`
// (a loader or plugin inside another program): beside it in a build, else
// at `relative` from its directory, where an install puts it.
std::string addon_path_beside(const void* address, const char* relative);

#endif
