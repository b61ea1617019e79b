// SPDX-License-Identifier: MIT
// The writer's last step, which every host that writes files takes the
// same way: a file's sprites (made as sprite_saving.h says) joined and
// written whole or not at all.
#ifndef HOST_SAVED_FILE_H
#define HOST_SAVED_FILE_H

#include <functional>
#include <string>

#include "diagnosis.h"
#include "edited_file.h"
#include "sprite_saving.h"

// The area written whole or not at all: in place of the file `edit`
// opened, when given (see EditedFile); else into `path` as it stands, a
// pipe or a device written into (`waiting` told before waiting on a pipe
// that no program reads yet), and "-" standard output when `dash_is_output`.
result write_sprite_file(const sprite_area& area, const std::string& path, EditedFile* edit = nullptr,
                         const std::function<void()>& waiting = {}, bool dash_is_output = false);

#endif
