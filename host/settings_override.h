// A colour space for one run: a private settings directory that holds it,
// seen by the add-on when it loads, so the user's saved setting is neither
// read nor changed.
#ifndef HOST_SETTINGS_OVERRIDE_H
#define HOST_SETTINGS_OVERRIDE_H

#include <string>

#include <SupportDefs.h>

class settings_override {
  public:
    settings_override() = default;
    settings_override(const settings_override&) = delete;
    settings_override& operator=(const settings_override&) = delete;
    // Removes the directory; the add-on must be unloaded by then.
    ~settings_override();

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
