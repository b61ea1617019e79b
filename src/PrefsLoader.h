// SPDX-License-Identifier: MIT
// The translator's one setting, the output colour space, and its file.
#ifndef MIRVANE_PREFS_LOADER_H
#define MIRVANE_PREFS_LOADER_H

#include <atomic>
#include <string>

#include <SupportDefs.h>

class PrefsLoader {
  public:
    // Sets the defaults and loads the settings file.
    PrefsLoader();
    // Saves the settings file when the setting was changed.
    ~PrefsLoader();

    PrefsLoader(const PrefsLoader&) = delete;
    PrefsLoader& operator=(const PrefsLoader&) = delete;

    // Written by the settings view's thread and read by translations on the
    // host's threads, so both are atomic.
    std::atomic<int32> color_space;
    std::atomic<bool> changed;
};

// The settings file, in the user's settings directory, or in "/tmp" when
// there is none.
std::string settings_file_path();

extern PrefsLoader prefs;

#endif
