// SPDX-License-Identifier: MIT
// The command line's read, as `riscos-sprite convert --space rgba32 FILE -`
// makes it.
#include <GraphicsDefs.h>

#include "convert.h"
#include "host_reads.h"
#include "settings_override.h"

read_outcome read_with_cli(const std::string& path, ReadFigures* figures)
{
    read_outcome got;
    if (!figures->Start(&got.error)) return got;
    AddOn translator;
    const int32 full_colour = B_RGBA32;
    if (const result r = load_addon_in_space(default_addon_path(), &full_colour, &translator);
        r.what != outcome::ok) {
        got.error = r.message;
        return got;
    }
    const result r = convert_file(translator, path, "-", out_format::bits);
    figures->Stop();
    if (r.what != outcome::ok) got.error = r.message;
    return got;
}
