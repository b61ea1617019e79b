// A positioned stream over a file descriptor it owns.
#ifndef HOST_FD_STREAM_H
#define HOST_FD_STREAM_H

#include <DataIO.h>

class fd_stream : public BPositionIO {
public:
    fd_stream() = default;
    explicit fd_stream(int fd) : fFd(fd) {}
    // Takes ownership of `fd`, closing any descriptor held before.
    void Adopt(int fd)
    {
        Close();
        fFd = fd;
        fErrno = 0;
    }
    ~fd_stream() override { Close(); }

    // Closes the descriptor; returns 0 or the errno close reported.
    int Close();
    bool IsOpen() const { return fFd >= 0; }

    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;
    ssize_t ReadAt(off_t64 position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t64 position, const void* buffer, size_t size) override;
    off_t64 Seek(off_t64 position, uint32 seek_mode) override;
    off_t64 Position() const override;

    // The errno behind the last failure, 0 when none.
    int LastErrno() const { return fErrno; }

private:
    int fFd = -1;
    int fErrno = 0;
};

#endif
