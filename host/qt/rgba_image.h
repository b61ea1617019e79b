// SPDX-License-Identifier: MIT
// RGBA images as Qt holds them, for the Qt hosts (the plugin, the window).
#ifndef HOST_QT_RGBA_IMAGE_H
#define HOST_QT_RGBA_IMAGE_H

#include <QImage>

#include "bitmap_rgba.h"

// `rgba` as a QImage of Format_ARGB32; null when it does not fit in memory.
QImage image_of(const rgba_bitmap& rgba);

#endif
