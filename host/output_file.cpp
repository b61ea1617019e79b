// SPDX-License-Identifier: MIT
#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <unistd.h>

namespace {

constexpr int name_attempts = 100;
const char name_letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

std::string temporary_name(const std::string& target)
{
    thread_local std::mt19937 random(std::random_device{}());
    std::string name = target + ".tmp-";
    for (int i = 0; i < 6; ++i) name += name_letters[random() % (sizeof name_letters - 1)];
    return name;
}

} // namespace

int OutputFile::Open(const std::string& target)
{
    Discard();
    // Created exclusively: nothing that stands at the name, a link planted
    // there included, is ever opened or followed.
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        const std::string temp = temporary_name(target);
        if (fFile.SetTo(temp.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS) == B_OK) {
            fTarget = target;
            fTemp = temp;
            return 0;
        }
        if (fFile.LastErrno() != EEXIST) return fFile.LastErrno() != 0 ? fFile.LastErrno() : EIO;
    }
    return EEXIST;
}

int OutputFile::Commit()
{
    if (fTemp.empty()) return EBADF;
    // No fsync: the rename alone makes the file appear whole or not at all
    // to every reader, and a batch of thousands of icons would otherwise
    // wait on the disk for each one.
    int error = fFile.Close();
    if (error == 0 && std::rename(fTemp.c_str(), fTarget.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(fTemp.c_str());
    fTemp.clear();
    return error;
}

void OutputFile::Discard()
{
    fFile.Unset();
    if (!fTemp.empty()) ::unlink(fTemp.c_str());
    fTemp.clear();
}
