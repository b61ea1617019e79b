// SPDX-License-Identifier: MIT
// An output file that appears under its name only once it is complete, or
// one written as it is where replacing it would be wrong.
#ifndef HOST_OUTPUT_FILE_H
#define HOST_OUTPUT_FILE_H

#include <string>

#include <File.h>

// What Open does with what already stands at the target.
enum class at_target {
    // The command line's rule: a symbolic link is followed, so the file it
    // names is replaced and the link stays; a target that is no regular
    // file (a pipe, a device, a terminal) is written into as it is.
    follow,
    // The name itself is replaced, whatever stands there: a link goes, not
    // what it names, and a pipe or device is never opened; nothing outside
    // the target's folder is written.
    replace,
    // As replace, but Commit fails with EEXIST when anything stands at the
    // name by then, and leaves it alone.
    keep,
};

// Open: a regular file (or none) at the target is replaced whole. Writes go
// to a new file created exclusively beside it, and Commit renames that over
// the target, treating what stands there as `rule` says.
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

    // On failure these return the errno.
    int Open(const std::string& target, at_target rule = at_target::follow);
    int OpenInPlace(const std::string& target);
    BFile& Stream() { return fFile; }
    // Closes and renames; returns 0 or the errno of what failed.
    int Commit();
    void Discard();

  private:
    enum class undo { none, remove, empty };
    // With the pending outputs' lock held: undoes what is to be undone and
    // drops the file from them.
    void Settle();

    BFile fFile;
    std::string fTarget;
    std::string fPending; // what Discard removes or empties
    undo fUndo = undo::none;
    bool fRename = false;
    bool fKeep = false; // Commit never replaces what stands at the target
};

// Makes SIGTERM, SIGINT and SIGHUP remove every unfinished output before
// they end the program as they would have. Call once, from main, before
// any other thread starts: the signals are then taken by a thread of their
// own, so they never interrupt a write.
void clean_up_outputs_on_signals();

#endif
