// SPDX-License-Identifier: MIT
// Where the system keeps well-known directories.
#ifndef KIT_FIND_DIRECTORY_H
#define KIT_FIND_DIRECTORY_H

#include "SupportDefs.h"

class BPath;
class BVolume;

typedef enum {
    B_USER_DIRECTORY = 3000,
    B_USER_CONFIG_DIRECTORY = 3001,
    B_USER_SETTINGS_DIRECTORY = 3006,
} directory_which;

// B_USER_SETTINGS_DIRECTORY is $XDG_CONFIG_HOME when that is an absolute
// path, else $HOME/.config; with neither this fails with B_ENTRY_NOT_FOUND.
// `create_it` makes the directory when it is missing; the user's settings
// and configuration directories are always made, mode 0700, as they always
// exist on the platform (B_ERROR when that fails).
status_t find_directory(directory_which which, BPath* path, bool create_it = false,
                        BVolume* volume = nullptr);

// For hosts: from now on, in this process, find_directory answers `dir`
// (an absolute path) for the user's settings directory; nullptr goes back
// to the user's own. On the platform every host of an add-on may keep its
// settings apart; here a host says so before it loads the add-on, instead
// of changing the environment that other threads read.
status_t set_user_settings_directory(const char* dir);

#endif
