// SPDX-License-Identifier: MIT
#include "rgba_image.h"

#include <memory>

namespace {

// Carries pixels between RGBA bytes and QImage. Two functions fill an ARGB32 image, from a whole
// bitmap or from rows as they arrive; the third reads an image out a row at a time. The row
// callbacks hold pointers or references to the caller's image, not copies.
constexpr double metres_per_inch = 0.0254;

} // namespace

QImage image_of(const rgba_bitmap& rgba)
{
    QImage image(int(rgba.width), int(rgba.height), QImage::Format_ARGB32);
    if (image.isNull()) return image;
    const uint8* p = rgba.pixels.data();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The source runs on from row to row without padding, while each scan line is looked up
        // afresh.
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
    rows.row = [image](uint32 y, const unsigned char* rgba) {
        auto* out = reinterpret_cast<QRgb*>(image->scanLine(int(y)));
        for (int x = 0; x < image->width(); ++x, rgba += 4)
            out[x] = qRgba(rgba[0], rgba[1], rgba[2], rgba[3]);
        return true;
    };
    return rows;
}

picture_rows image_picture_rows(const QImage& image)
{
    picture_rows rows;
    if (image.isNull()) return rows;
    rows.about.image.width = uint32(image.width());
    rows.about.image.height = uint32(image.height());
    // Both densities must be known; 3780 dots per metre become 3780 * 0.0254, about 96 per inch.
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        rows.about.x_density = image.dotsPerMeterX() * metres_per_inch;
        rows.about.y_density = image.dotsPerMeterY() * metres_per_inch;
        rows.about.per_inch = true;
    }
    // The row read and the one it is made into.
    rows.held = uint64(image.bytesPerLine()) + uint64(image.width()) * 4;
    struct reading {
        int next = 0;
        QImage row;
    };
    // Shared by both callbacks, so that a rewind also moves the position `next` reads from, even
    // when the callbacks are copied.
    auto state = std::make_shared<reading>();
    rows.rewind = [state] {
        state->next = 0;
        return result{};
    };
    rows.next = [&image, state](const uint8** row) {
        if (state->next >= image.height())
            return fail(outcome::unreadable, "the image", "it has fewer rows than it states");
        // One scan line seen as an image of its own, then converted.
        QImage line(image.constScanLine(state->next), image.width(), 1, image.bytesPerLine(), image.format());
        // The wrapped line starts without a colour table, and indexed pixels need it to convert to
        // their colours.
        if (!image.colorTable().isEmpty()) line.setColorTable(image.colorTable());
        // Kept in the shared state because the caller gets a pointer into it, good until the next
        // row replaces it.
        state->row = line.convertToFormat(QImage::Format_RGBA8888);
        if (state->row.isNull()) return fail(outcome::no_memory, "the image");
        *row = state->row.constBits();
        ++state->next;
        return result{};
    };
    return rows;
}
