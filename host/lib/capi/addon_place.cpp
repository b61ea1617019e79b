// SPDX-License-Identifier: MIT
// Where the add-on lies from the module holding the C interface, once
// installed: each module that holds it says its own, compiled with it.
#include "capi_support.h"

const char* const capi::addon_from_module = MIRVANE_MODULE_TO_ADDON;
