// SPDX-License-Identifier: MIT
#include "saved_file.h"

#include <cerrno>

#include "output_file.h"

// Builds the whole file in memory first, so that an area that cannot be joined fails before any
// destination is touched. The bytes then go to `edit` if given, else to standard output for an
// allowed "-", else to `path`.
result write_sprite_file(const sprite_area& area, const std::string& path, EditedFile* edit,
                         const std::function<void()>& waiting, bool dash_is_output)
{
    std::vector<unsigned char> bytes;
    if (result r = sprite_file_bytes(area, path, &bytes); r.what != outcome::ok) return r;
    if (edit != nullptr) return edit->Replace(bytes.data(), bytes.size());
    if (dash_is_output && path == "-") {
        StandardOutput standard_output;
        if (standard_output.Write(bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            return fail(outcome::write_failed, "standard output", reason_of(errno));
        return {};
    }
    OutputFile file;
    if (const int error = file.Open(path, at_target::follow, waiting))
        return fail(outcome::write_failed, path, file.Reason(error));
    if (file.Stream().Write(bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        return fail(outcome::write_failed, path, reason_of(file.Stream().LastErrno()));
    // Commit comes last: after a failed open or a short write the function returns without it.
    if (const int error = file.Commit()) return fail(outcome::write_failed, path, file.Reason(error));
    return {};
}
