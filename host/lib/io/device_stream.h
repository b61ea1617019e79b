// SPDX-License-Identifier: MIT
// A sprite read where it lies in a device that can seek (a file, a Qt
// device over one) instead of gathered into memory first: the add-on reads
// the sprite's words straight from the device into its own buffer, so the
// host holds no copy of them.
#ifndef HOST_DEVICE_STREAM_H
#define HOST_DEVICE_STREAM_H

#include <cstdio>
#include <functional>
#include <mutex>
#include <utility>

#include <DataIO.h>

// Reads up to `size` bytes at the device's position `at` into `into`: the
// count read, 0 at the device's end, or minus the system's error number.
// It may move the device's own position as it likes.
using device_reader = std::function<long(uint64 at, void* into, size_t size)>;

// A read-only stream over the `extent` bytes of a device from `start`:
// position 0 is `start`, and reads end at `extent`, or sooner at the
// device's end. The device has one position, and the add-on may read from
// several threads, so the device is read by one at a time.
class DeviceStream : public BPositionIO {
  public:
    DeviceStream(device_reader read, uint64 start, uint64 extent)
        : fRead(std::move(read)), fStart(start), fExtent(extent)
    {
    }

    // Reads until `size` bytes are in, the stream ends or the device
    // fails; a failure is a negative status with the system's reason in
    // errno, a count that falls short of `size` the stream's end.
    ssize_t ReadAt(off_t64 position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t64 position, const void* buffer, size_t size) override;
    off_t64 Seek(off_t64 position, uint32 seek_mode) override;
    off_t64 Position() const override;

  private:
    const device_reader fRead;
    const uint64 fStart;
    const uint64 fExtent;
    mutable std::mutex fLock;
    off_t64 fPosition = 0;
};

// The reader of a stdio file: fseeko, then fread.
device_reader file_reader(FILE* file);

#endif
