// SPDX-License-Identifier: MIT
#include "settings_override.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Points the process at a throwaway settings directory holding one colour-space line, and later
// undoes both. Create makes the directory, writes the file and swaps the variable last;
// RestoreEnvironment puts the variable back, and the destructor does that too before it deletes
// the file and directory.
const char settings_env[] = "XDG_CONFIG_HOME";
const char settings_file[] = "/Mirvane_Settings";

} // namespace

bool SettingsOverride::Create(int32 space, std::string* error)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/translate-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) {
        *error = "cannot make a private settings directory: " + std::string(std::strerror(errno));
        return false;
    }
    // Kept as soon as the directory exists, so the destructor removes it even when writing the
    // file fails below.
    fDir = dir;
    const std::string path = fDir + settings_file;
    FILE* file = std::fopen(path.c_str(), "w");
    bool ok = file != nullptr && std::fprintf(file, "color_space = %d\n", int(space)) > 0;
    // fclose comes first in the test, so the file is closed even after a failed write.
    if (file != nullptr) ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        *error = "cannot write a private settings file: " + std::string(std::strerror(errno));
        return false;
    }
    const char* old = std::getenv(settings_env);
    fHadOld = old != nullptr;
    if (fHadOld) fOld = old;
    ::setenv(settings_env, fDir.c_str(), 1);
    fSwapped = true;
    return true;
}

void SettingsOverride::RestoreEnvironment()
{
    if (!fSwapped) return;
    if (fHadOld)
        ::setenv(settings_env, fOld.c_str(), 1);
    else
        ::unsetenv(settings_env);
    fSwapped = false;
}

SettingsOverride::~SettingsOverride()
{
    RestoreEnvironment();
    if (fDir.empty()) return;
    ::unlink((fDir + settings_file).c_str());
    ::rmdir(fDir.c_str());
}
