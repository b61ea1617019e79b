// SPDX-License-Identifier: MIT
// The add-on of a module holding the C interface, once installed: each
// module says where it lies from there, compiled with it.
#include "capi_support.h"
#include "loaded_addon.h"

const AddOn* capi::the_addon(result* why)
{
    const LoadedAddOn& loaded = loaded_addon(MIRVANE_MODULE_TO_ADDON);
    if (loaded.ok) return &loaded.addon;
    *why = result{outcome::unreadable, loaded.error, "no add-on"};
    return nullptr;
}
