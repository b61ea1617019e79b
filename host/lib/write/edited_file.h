// SPDX-License-Identifier: MIT
// A file changed as an editor changes one: opened under its lock, read,
// and replaced whole by the changed bytes only while it is still the file
// that was read, keeping its mode, owner and group.
#ifndef HOST_EDITED_FILE_H
#define HOST_EDITED_FILE_H

#include <functional>
#include <string>
#include <sys/stat.h>

#include "diagnosis.h"
#include "file_stamp.h"
#include "input_file.h"

struct edit_rules {
    // It need not be there yet: it is then made, and never put in place of
    // a file made there meanwhile.
    bool may_be_new = false;
    // Whether to wait while another program holds the file's lock; without
    // waiting, Open fails at once.
    bool wait = true;
    // Told once, before waiting.
    std::function<void()> waiting;
};

class EditedFile {
  public:
    EditedFile() = default;
    EditedFile(const EditedFile&) = delete;
    EditedFile& operator=(const EditedFile&) = delete;
    ~EditedFile() { Close(); }

    // Opens `path`, its links followed, and takes the file's lock (flock,
    // as flock(1) takes it). The lock is the file's, not the name's: when
    // the change that held it put a new file in its place, the new one is
    // opened and locked in turn. Refuses what is not a regular file.
    result Open(const std::string& path, const edit_rules& rules = {});
    // Whether a file stood there (else Replace makes one).
    bool Exists() const { return fExists; }
    // The file as it stands locked.
    file_stamp Stamp() const { return stamp_of(fOpened); }
    // Refuses a file this user may not write to; and, unless `force`, one
    // whose mode lets no one write to it, which root could write all the
    // same. `force` changes a read-only file only for its owner or root,
    // so that it keeps its owner; `forcing` (how to force it) is added to
    // the message where it would.
    result MayChange(bool force, const std::string& forcing = {}) const;
    // The file read whole, as read_whole_input reads it.
    result Read(whole_input* out, bool png = false) const;
    // Puts `size` bytes in its place, whole or not at all (as OutputFile
    // does), once sure that no program changed it since it was opened;
    // then lets go of it.
    result Replace(const void* bytes, size_t size);
    // The file Replace wrote, as it left it.
    const file_stamp& Written() const { return fWritten; }
    void Close();

  private:
    // Whether `target` is still the file opened, as it was.
    bool Unchanged(const std::string& target) const;

    std::string fPath;
    int fFd = -1; // holds the lock
    struct stat fOpened = {};
    bool fExists = false;
    file_stamp fWritten;
};

#endif
