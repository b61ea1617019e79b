// SPDX-License-Identifier: MIT
#include "device_reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>

device_reader qt_device_reader(QIODevice* device)
{
    return [device](uint64 at, void* into, size_t size) -> long {
        // Some devices refuse a seek past their end, which is the end of
        // the data, not a failure.
        if (at >= uint64(std::max<qint64>(device->size(), 0))) return 0;
        if (!device->seek(qint64(at))) return -EIO;
        const qint64 n = device->read(static_cast<char*>(into), qint64(std::min<uint64>(size, LONG_MAX)));
        // Qt keeps no system error number; the device's text says why.
        return n < 0 ? -EIO : long(n);
    };
}
