// SPDX-License-Identifier: MIT
// The add-on as hosts that live inside other programs hold it: loaded once
// for the process, in full colour with the mask as alpha, whatever the
// user's setting, which is neither read nor changed.
#ifndef HOST_LOADED_ADDON_H
#define HOST_LOADED_ADDON_H

#include <string>

#include "addon.h"

struct LoadedAddOn {
    AddOn addon;
    bool ok = false;
    std::string error; // why it could not be loaded
};

// The process's add-on, loaded at the first call: beside the module that
// holds this code in a build, else at `relative` from the module's folder,
// where an installation puts it.
const LoadedAddOn& loaded_addon(const char* relative);

#endif
