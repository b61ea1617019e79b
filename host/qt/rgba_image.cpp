// SPDX-License-Identifier: MIT
#include "rgba_image.h"

// Packs RGBA bytes, four to a pixel and rows without padding, into ARGB32 words; a failed
// allocation returns a null image before any pixel is read.
QImage image_of(const rgba_bitmap& rgba)
{
    QImage image(int(rgba.width), int(rgba.height), QImage::Format_ARGB32);
    if (image.isNull()) return image;
    const uint8* p = rgba.pixels.data();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x, p += 4) row[x] = qRgba(p[0], p[1], p[2], p[3]);
    }
    return image;
}
