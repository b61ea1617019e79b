// SPDX-License-Identifier: MIT
#include "host_reads.h"

#include <GraphicsDefs.h>

#include "bench_measure.h"
#include "convert.h"
#include "settings_override.h"

bool ReadFigures::Start(std::string* error)
{
    fBare = resident_kib();
    if (fBare < 0 || !reset_peak_resident()) {
        *error = "cannot read or restart the peak of resident memory (/proc/self/status, clear_refs)";
        return false;
    }
    fStart = std::chrono::steady_clock::now();
    return true;
}

void ReadFigures::Stop()
{
    fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - fStart).count();
    fPeak = peak_resident_kib();
}

read_outcome read_with_cli(const std::string& path, ReadFigures* figures)
{
    read_outcome got;
    if (!figures->Start(&got.error)) return got;
    AddOn translator;
    const int32 full_colour = B_RGBA32;
    if (!load_addon_in_space(default_addon_path(), &full_colour, &translator, &got.error)) return got;
    const result r = convert_file(translator, path, "-", out_format::bits);
    figures->Stop();
    if (r.what != outcome::ok) got.error = r.message;
    return got;
}
