// SPDX-License-Identifier: MIT
// Loading the add-on with a colour space of the host's own choosing: a
// private settings directory holds it while the add-on loads and reads it,
// so the user's saved setting is neither read nor changed, and the
// environment, which other threads of the process may read, is left alone.
#ifndef HOST_SETTINGS_OVERRIDE_H
#define HOST_SETTINGS_OVERRIDE_H

#include <string>

#include <SupportDefs.h>

#include "addon.h"

// Loads the add-on at `path` as load_addon does; with `space`, the add-on
// reads that colour space instead of the user's setting. Safe to call from
// several threads: loads through a private directory happen one at a time.
result load_addon_in_space(const std::string& path, const int32* space, AddOn* out);

#endif
