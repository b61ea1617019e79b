// SPDX-License-Identifier: MIT
// The paths an output file goes by: where a target's links lead, the
// temporary names written beside it, and renaming without replacing.
#ifndef HOST_OUTPUT_PATHS_H
#define HOST_OUTPUT_PATHS_H

#include <string>

// What the follow rule finds at `target`: nothing yet, a regular file it
// would replace, or something it writes into as it is (anything else: a
// folder then fails to open as a folder does).
enum class target_kind { none, file, stream };
target_kind kind_of_target(const std::string& target);

// The folder of `path`, with its slash; empty for none.
std::string directory_of(const std::string& path);

// "NAME.tmp-XXXXXX" beside `target`; a name that would then be too long for
// its folder is cut short first, at a character's start, so that any name
// the folder takes can be written.
std::string temporary_name(const std::string& target);

// The file `path` names once the links at its end are followed: a link is
// replaced by what it points to, relative to the link's own directory. A
// link to a descriptor is not followed: `descriptor` says it ends there.
int follow_links(const std::string& path, std::string* target, bool* descriptor);

// The name of this process's descriptor `fd`, by which an unnamed file is
// given a name.
std::string descriptor_path(int fd);

// Whether descriptors have such names here: without /proc, an unnamed
// file could never be named.
bool descriptors_named();

// Renames `from` to `to` unless something stands at `to`, which stays.
int rename_keeping(const std::string& from, const std::string& to);

#endif
