// SPDX-License-Identifier: MIT
// A colour space for one run: a private settings directory that holds it,
// seen by the add-on when it loads, so the user's saved setting is neither
// read nor changed.
#ifndef HOST_SETTINGS_OVERRIDE_H
#define HOST_SETTINGS_OVERRIDE_H

#include <string>

#include <SupportDefs.h>

class SettingsOverride {
  public:
    SettingsOverride() = default;
    SettingsOverride(const SettingsOverride&) = delete;
    SettingsOverride& operator=(const SettingsOverride&) = delete;
    // Removes the directory; the add-on must be unloaded by then.
    ~SettingsOverride();

    // Makes the directory and points the settings directory at it.
    bool Create(int32 space, std::string* error);
    // Puts back the settings directory the process had.
    void RestoreEnvironment();

  private:
    std::string fDir;
    bool fHadOld = false;
    std::string fOld;
    bool fSwapped = false;
};

#endif
