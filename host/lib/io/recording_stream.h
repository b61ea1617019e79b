// SPDX-License-Identifier: MIT
// A stream the host puts between the add-on and the stream it really reads
// or writes: every call is passed on, and what went wrong is kept, so that
// after a refusal the host can tell the user which failure it was.
#ifndef HOST_RECORDING_STREAM_H
#define HOST_RECORDING_STREAM_H

#include <string>

#include <DataIO.h>

class RecordingStream : public BPositionIO {
  public:
    explicit RecordingStream(BPositionIO& stream) : fStream(stream) {}

    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;
    ssize_t ReadAt(off_t64 position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t64 position, const void* buffer, size_t size) override;
    off_t64 Seek(off_t64 position, uint32 seek_mode) override { return fStream.Seek(position, seek_mode); }
    off_t64 Position() const override { return fStream.Position(); }
    status_t SetSize(off_t64 size) override { return fStream.SetSize(size); }
    status_t GetSize(off_t64* size) const override { return fStream.GetSize(size); }

    // A read or write that failed with an error of the system, not at the
    // end of the data; its reason is ErrorText().
    bool ReadFailed() const { return fReadError != 0; }
    bool WriteFailed() const { return fWriteError != 0; }
    std::string ErrorText() const;
    // A read that met the end of the data before it had all it asked for:
    // where the data ended, and how far the reader wanted it to go.
    bool CameShort() const { return fShortWanted > 0; }
    off_t64 EndFound() const { return fShortEnd; }
    off_t64 EndWanted() const { return fShortWanted; }
    // The stream beneath, for reads that are not the reader's own.
    BPositionIO& Source() const { return fStream; }

  private:
    ssize_t Record(ssize_t result, off_t64 position, size_t size, bool reading);

    BPositionIO& fStream;
    int fReadError = 0;
    int fWriteError = 0;
    off_t64 fShortEnd = 0;
    off_t64 fShortWanted = 0;
};

#endif
