// SPDX-License-Identifier: MIT
// The application's name and icon, as the desktop knows them: the name from
// the signature ("application/x-vnd.mirvane" is "mirvane"), the icon the
// PNG of that name in the hicolor icon theme.
#ifndef KIT_PRIVATE_APP_ICON_H
#define KIT_PRIVATE_APP_ICON_H

#include <string>
#include <vector>

#include "SupportDefs.h"

namespace kit {

std::string app_name(const std::string& signature);

struct app_icon {
    std::vector<uint32> argb; // row by row; empty when none was found
    int width = 0, height = 0;
};

// Looks beside the program first (its ../share/icons, where the build and
// an installation put it), then in $XDG_DATA_DIRS.
app_icon load_app_icon(const std::string& signature);

} // namespace kit

#endif
