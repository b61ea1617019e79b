#include "FindDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "Path.h"

namespace {

bool is_absolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

std::string user_home()
{
    const char* home = std::getenv("HOME");
    return is_absolute(home) ? std::string(home) : std::string();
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
    case B_USER_CONFIG_DIRECTORY:
    case B_USER_SETTINGS_DIRECTORY: {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        if (is_absolute(config)) {
            dir = config;
        } else {
            const std::string home = user_home();
            if (!home.empty()) dir = home + "/.config";
        }
        break;
    }
    default:
        return B_BAD_VALUE;
    }
    if (dir.empty()) return B_ENTRY_NOT_FOUND;
    if (create_it && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return B_ERROR;
    return path->SetTo(dir.c_str());
}
