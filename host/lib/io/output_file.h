// SPDX-License-Identifier: MIT
// An output file that appears under its name only once it is complete, or
// one written as it is where replacing it would be wrong.
#ifndef HOST_OUTPUT_FILE_H
#define HOST_OUTPUT_FILE_H

#include <functional>
#include <string>

#include <DataIO.h>
#include <File.h>

#include "file_stamp.h"
#include "output_paths.h"
#include "pending_outputs.h"

// What Open does with what already stands at the target.
enum class at_target {
    // The command line's rule: a symbolic link is followed, so the file it
    // names is replaced and the link stays; a target that is no regular
    // file (a pipe, a device, a terminal) is written into as it is, and one
    // of the process's own descriptors (/dev/stdout, /dev/fd/N) as writing
    // to that descriptor would, at its end.
    follow,
    // The name itself is replaced, whatever stands there: a link goes, not
    // what it names, and a pipe or device is never opened; nothing outside
    // the target's folder is written.
    replace,
    // As replace, but Commit fails with EEXIST when anything stands at the
    // name by then, and leaves it alone.
    keep,
    // As follow, but a regular file is never replaced: Open fails with
    // EEXIST when one stands where the links lead, and Commit when one was
    // made there meanwhile.
    fresh,
};

// Open: a regular file (or none) at the target is replaced whole. Writes go
// to a new file beside it, and Commit puts that in its place, treating what
// stands there as `rule` says. Where the file system offers it, the new
// file has no name until Commit gives it one, so that a process killed
// meanwhile leaves nothing; elsewhere it is created exclusively as
// "NAME.tmp-XXXXXX". A regular file replaced keeps its mode and, where the
// process may give them, its owner and group (a group it cannot keep gets
// no more than others have); a hard link to it is split.
//
// OpenInPlace: the target itself is truncated and written, for a caller
// that holds it open and reads it back; a failure leaves it empty, or
// removes it when this made it.
//
// A file never committed is removed (or emptied), so a failure leaves
// nothing that looks whole.
class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Discard(); }

    // On failure these return the errno. A pipe that no program reads yet
    // is waited for, `waiting` told first.
    int Open(const std::string& target, at_target rule = at_target::follow,
             const std::function<void()>& waiting = {});
    int OpenInPlace(const std::string& target);
    BFile& Stream() { return fFile; }
    // The file Commit puts in place, its links followed; and whether it is
    // put there whole (else it is written into as it is).
    const std::string& Target() const { return fTarget; }
    bool Replaces() const { return fRename; }
    // Closes and renames; returns 0 or the errno of what failed.
    int Commit();
    void Discard();
    // The file as Commit left it.
    const file_stamp& Written() const { return fWritten; }
    // What an errno that Open, OpenInPlace or Commit returned says: the
    // system's reason, with the folder named where it was the folder that
    // took no new file or name (a folder its user may not write to, or
    // none), not the file.
    std::string Reason(int error) const;

  private:
    enum class undo { none, remove, empty };
    int OpenStream(const std::string& file, const std::function<void()>& waiting);
    int OpenNew(const std::string& file);
    int KeepOwnerAndMode(const struct stat& replaced);
    int LinkInPlace();
    // Notes that the folder of `file` failed with `error`, and returns it.
    int FolderFailed(const std::string& file, int error);
    // With the pending outputs' lock held: undoes what is to be undone and
    // drops the file from them; the new file's descriptor stays open.
    void Settle();

    BFile fFile;
    int fHandle = -1; // the new file's own descriptor, to name it and set who owns it
    std::string fTarget;
    std::string fPending; // what Discard removes or empties
    undo fUndo = undo::none;
    bool fRename = false;
    bool fUnnamed = false; // named only by Commit
    bool fKeep = false;    // Commit never replaces what stands at the target
    bool fStood = false;   // something stood at the target when opened
    std::string fFolder;   // the folder of the last failure, where it was the folder's
    bool fFolderFailed = false;
    file_stamp fWritten;
};

// Standard output as a stream written in order, for "-".
class StandardOutput : public BPositionIO {
  public:
    ssize_t Write(const void* buffer, size_t size) override;
    ssize_t ReadAt(off_t64, void*, size_t) override { return B_NOT_SUPPORTED; }
    ssize_t WriteAt(off_t64, const void*, size_t) override { return B_NOT_SUPPORTED; }
    off_t64 Seek(off_t64 position, uint32 mode) override;
    off_t64 Position() const override { return fPosition; }

  private:
    off_t64 fPosition = 0;
};

#endif
