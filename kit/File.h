// SPDX-License-Identifier: MIT
// A file as a positioned stream, over an open file descriptor.
#ifndef KIT_FILE_H
#define KIT_FILE_H

#include "DataIO.h"
#include "StorageDefs.h"

class BFile : public BPositionIO {
  public:
    BFile();
    // `open_mode` combines B_READ_ONLY, B_WRITE_ONLY or B_READ_WRITE with
    // B_CREATE_FILE, B_FAIL_IF_EXISTS, B_ERASE_FILE and B_OPEN_AT_END; the
    // system's other open flags (O_NONBLOCK, O_TMPFILE) pass through.
    BFile(const char* path, uint32 open_mode);
    ~BFile() override;

    status_t SetTo(const char* path, uint32 open_mode);
    void Unset();
    // Closes the file; returns 0 or the errno that closing reported, which
    // on some file systems is the first word of a failed write.
    int Close();
    // B_OK when the file is open, else why it could not be opened
    // (B_IS_A_DIRECTORY for a directory, which is never opened).
    status_t InitCheck() const { return fStatus; }

    // Sequential reads and writes use the descriptor's own offset; reads and
    // writes at a position never move it.
    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;
    ssize_t ReadAt(off_t64 position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t64 position, const void* buffer, size_t size) override;
    off_t64 Seek(off_t64 position, uint32 seek_mode) override;
    off_t64 Position() const override;
    status_t SetSize(off_t64 size) override;
    status_t GetSize(off_t64* size) const override;

    // Flushes written data to the disk.
    status_t Sync();

    // A descriptor of its own for the open file, which the caller closes;
    // -1 when none is open or none can be had.
    int Dup() const;

    // The POSIX errno behind the last failure, 0 when none.
    int LastErrno() const { return fErrno; }

  private:
    ssize_t Fail();

    int fFd = -1;
    status_t fStatus = B_NO_INIT;
    int fErrno = 0;
};

#endif
