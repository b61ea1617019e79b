// SPDX-License-Identifier: MIT
// A Qt device as the reader of a DeviceStream, so that the Qt hosts read a
// sprite where it lies in a device that can seek.
#ifndef HOST_QT_DEVICE_READER_H
#define HOST_QT_DEVICE_READER_H

#include <QIODevice>

#include "device_stream.h"

// Reads `device` by seek and read; it must not be sequential, and must
// outlive the reader.
device_reader qt_device_reader(QIODevice* device);

#endif
