// SPDX-License-Identifier: MIT
#include "whole_file.h"

#include <cerrno>
#include <cstring>

#include <File.h>

bool read_whole_file(const std::string& name, std::vector<unsigned char>* data, std::string* error)
{
    BFile file(name.c_str(), B_READ_ONLY);
    off_t64 size = 0;
    if (file.InitCheck() != B_OK || file.GetSize(&size) != B_OK) {
        *error = std::strerror(file.LastErrno() != 0 ? file.LastErrno() : EIO);
        return false;
    }
    data->resize(size_t(size));
    const ssize_t got = file.ReadAt(0, data->data(), data->size());
    if (got < 0) {
        *error = std::strerror(file.LastErrno() != 0 ? file.LastErrno() : EIO);
        return false;
    }
    data->resize(size_t(got));
    return true;
}
