// SPDX-License-Identifier: MIT
// RGBA images as Qt holds them, for the Qt hosts (the plugin, the window),
// both ways: the host library's Qt part.
#ifndef HOST_QT_RGBA_IMAGE_H
#define HOST_QT_RGBA_IMAGE_H

#include <QImage>

#include "bitmap_rgba.h"
#include "rgba_rows.h"
#include "sprite_maker.h"

// `rgba` as a QImage of Format_ARGB32; null when it does not fit in memory.
QImage image_of(const rgba_bitmap& rgba);

// Rows that make `*image` a QImage of Format_ARGB32 when the size is
// known and fill its scan lines as they arrive; `image` must outlive them.
rgba_rows image_rows(QImage* image);

// The rows of `image` as a picture to make a sprite of, with its dots
// per metre, each row made 8-bit RGBA only as it is read: the image is
// never copied whole. `image` must outlive them.
picture_rows image_picture_rows(const QImage& image);

#endif
