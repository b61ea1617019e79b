// SPDX-License-Identifier: MIT
// What tells one state of a file from another: the same file, unchanged,
// keeps its stamp; a file put in its place, or written since, has another.
#ifndef HOST_FILE_STAMP_H
#define HOST_FILE_STAMP_H

#include <sys/stat.h>

#include <SupportDefs.h>

struct file_stamp {
    uint64 device = 0, inode = 0, size = 0;
    int64 seconds = 0, nanoseconds = 0; // when its bytes last changed
};

inline bool operator==(const file_stamp& a, const file_stamp& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.seconds == b.seconds &&
           a.nanoseconds == b.nanoseconds;
}

inline bool operator!=(const file_stamp& a, const file_stamp& b)
{
    return !(a == b);
}

inline file_stamp stamp_of(const struct stat& st)
{
    return {uint64(st.st_dev), uint64(st.st_ino), uint64(st.st_size), int64(st.st_mtim.tv_sec),
            int64(st.st_mtim.tv_nsec)};
}

#endif
