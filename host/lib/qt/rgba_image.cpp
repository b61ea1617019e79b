// SPDX-License-Identifier: MIT
#include "rgba_image.h"

#include <cstring>
#include <new>

namespace {

// Converts between R, G, B, A bytes and QImage: image_of and image_rows build Format_ARGB32
// images, whole or row by row, and picture_of packs a QImage into a picture with its density.
constexpr double metres_per_inch = 0.0254;

} // namespace

QImage image_of(const rgba_bitmap& rgba)
{
    QImage image(int(rgba.width), int(rgba.height), QImage::Format_ARGB32);
    if (image.isNull()) return image;
    const uint8* p = rgba.pixels.data();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // qRgba packs a pixel into one word, alpha in the top byte; copying the four bytes would
        // swap red and blue on a little-endian machine.
        for (int x = 0; x < image.width(); ++x, p += 4) row[x] = qRgba(p[0], p[1], p[2], p[3]);
    }
    return image;
}

rgba_rows image_rows(QImage* image)
{
    rgba_rows rows;
    rows.start = [image](uint32 width, uint32 height) {
        *image = QImage(int(width), int(height), QImage::Format_ARGB32);
        return !image->isNull();
    };
    // `place` stays unset because these words are not R, G, B, A bytes: each row arrives in
    // another buffer and is repacked here.
    rows.row = [image](uint32 y, const unsigned char* rgba) {
        auto* out = reinterpret_cast<QRgb*>(image->scanLine(int(y)));
        for (int x = 0; x < image->width(); ++x, rgba += 4)
            out[x] = qRgba(rgba[0], rgba[1], rgba[2], rgba[3]);
        return true;
    };
    return rows;
}

bool picture_of(const QImage& image, uint64 budget, picture* out)
{
    const uint64 bytes = uint64(image.width()) * uint64(image.height()) * 4;
    // Judged before anything is converted: 1000 x 1000 pixels need 4000000 bytes.
    if (image.isNull() || (budget != 0 && bytes > budget)) return false;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) return false;
    picture pic;
    try {
        pic.image.pixels.resize(size_t(bytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    pic.image.width = uint32(rgba.width());
    pic.image.height = uint32(rgba.height());
    const size_t row = size_t(rgba.width()) * 4;
    // Copied by scan line, since a QImage's stride may be wider than the packed row.
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(pic.image.pixels.data() + size_t(y) * row, rgba.constScanLine(y), row);
    if (rgba.dotsPerMeterX() > 0 && rgba.dotsPerMeterY() > 0) {
        // 2835 dots per metre become about 72 per inch.
        pic.x_density = rgba.dotsPerMeterX() * metres_per_inch;
        pic.y_density = rgba.dotsPerMeterY() * metres_per_inch;
        pic.per_inch = true;
    }
    *out = std::move(pic);
    return true;
}
