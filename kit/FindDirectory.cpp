// SPDX-License-Identifier: MIT
#include "FindDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>

#include "Path.h"

namespace {

std::mutex override_lock;
std::string settings_override; // empty: the user's own

bool is_absolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

std::string user_home()
{
    const char* home = std::getenv("HOME");
    return is_absolute(home) ? std::string(home) : std::string();
}

// Makes `dir` and whichever of its parents are missing, each private to
// the user, as the base-directory convention asks of programs that write
// into the settings directory.
bool make_directories(const std::string& dir)
{
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string prefix = dir.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// $XDG_CONFIG_HOME when it is absolute, else ~/.config; empty with neither.
std::string user_config()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (is_absolute(config)) return config;
    const std::string home = user_home();
    return home.empty() ? home : home + "/.config";
}

std::string settings_directory_override()
{
    std::lock_guard<std::mutex> lock(override_lock);
    return settings_override;
}

} // namespace

status_t find_directory(directory_which which, BPath* path, bool create_it, BVolume*)
{
    if (path == nullptr) return B_BAD_VALUE;
    std::string dir;
    switch (which) {
    case B_USER_DIRECTORY:
        dir = user_home();
        break;
    case B_USER_SETTINGS_DIRECTORY:
        dir = settings_directory_override();
        if (dir.empty()) dir = user_config();
        break;
    case B_USER_CONFIG_DIRECTORY:
        dir = user_config();
        break;
    default:
        return B_BAD_VALUE;
    }
    if (dir.empty()) return B_ENTRY_NOT_FOUND;
    // The user's settings directory always exists on the platform; on a
    // fresh account here it may not yet, and a setting saved into it would
    // then be lost.
    if (which == B_USER_SETTINGS_DIRECTORY || which == B_USER_CONFIG_DIRECTORY) create_it = true;
    if (create_it && !make_directories(dir)) return B_ERROR;
    return path->SetTo(dir.c_str());
}

status_t set_user_settings_directory(const char* dir)
{
    if (dir != nullptr && !is_absolute(dir)) return B_BAD_VALUE;
    std::lock_guard<std::mutex> lock(override_lock);
    settings_override = dir != nullptr ? dir : "";
    return B_OK;
}
