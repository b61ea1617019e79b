// SPDX-License-Identifier: MIT
#include "loaded_addon.h"

#include <GraphicsDefs.h>

#include "settings_override.h"

namespace {

// Loads the add-on in B_RGBA32 from its constructor and keeps the outcome beside it, using this
// module's own loaded_addon() address to find the module's folder.
struct LoadedOnce : LoadedAddOn {
    explicit LoadedOnce(const char* relative)
    {
        const std::string path = addon_path_beside(reinterpret_cast<const void*>(&loaded_addon), relative);
        const int32 full_colour = B_RGBA32;
        const result r = load_addon_in_space(path, &full_colour, &addon);
        ok = r.what == outcome::ok;
        error = r.message;
    }
};

} // namespace

const LoadedAddOn& loaded_addon(const char* relative)
{
    // Only the first call's `relative` counts; a failed load is kept too, not retried.
    static const LoadedOnce loaded(relative);
    return loaded;
}
