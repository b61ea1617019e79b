// SPDX-License-Identifier: MIT
#include "settings_override.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include <FindDirectory.h>
#include <SettingsFile.h>

namespace {

// A private directory holding one setting, removed with its file when the
// object goes; while it lives the kit answers it for the user's settings.
class SettingsOverride {
  public:
    SettingsOverride() = default;
    SettingsOverride(const SettingsOverride&) = delete;
    SettingsOverride& operator=(const SettingsOverride&) = delete;
    ~SettingsOverride()
    {
        if (fPointed) set_user_settings_directory(nullptr);
        if (fDir.empty()) return;
        ::unlink(File().c_str());
        ::rmdir(fDir.c_str());
    }

    // Unnamed on failure: the caller says what it was for.
    result Create(int32 space)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/mirvane-XXXXXX";
        if (::mkdtemp(dir.data()) == nullptr)
            return unnamed(outcome::unreadable,
                           "cannot make a private settings directory: " + std::string(std::strerror(errno)));
        fDir = dir;
        const std::string text = settings_text(space);
        FILE* file = std::fopen(File().c_str(), "w");
        bool ok = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        if (file != nullptr) ok = std::fclose(file) == 0 && ok;
        if (!ok)
            return unnamed(outcome::unreadable,
                           "cannot write a private settings file: " + std::string(std::strerror(errno)));
        fPointed = set_user_settings_directory(fDir.c_str()) == B_OK;
        if (!fPointed) return unnamed(outcome::unreadable, "cannot point the settings directory at " + fDir);
        return {};
    }

  private:
    std::string File() const { return fDir + "/" + settings_file_name; }

    std::string fDir;
    bool fPointed = false;
};

std::mutex override_lock;

} // namespace

result load_addon_in_space(const std::string& path, const int32* space, AddOn* out)
{
    if (space == nullptr) return load_addon(path, out);
    std::lock_guard<std::mutex> hold(override_lock);
    SettingsOverride settings;
    // The add-on reads its setting once, when it loads; the directory can
    // go as soon as it has.
    if (result r = settings.Create(*space); r.what != outcome::ok) return named(r, addon_label(path));
    return load_addon(path, out);
}
