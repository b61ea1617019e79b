// SPDX-License-Identifier: MIT
// The Qt hosts: the image-format plugin through QImageReader, as Qt and
// KDE applications read a file by its name or from memory, its first
// sprite alone; and the window's own decoding of every sprite, for its
// tile and for its large view.
#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <atomic>

#include <gtest/gtest.h>

// The window's headers before the tests', whose `bytes` they would shadow.
#ifdef MIRVANE_READ_WINDOW
#include "addon.h"
#include "shown_size.h"
#include "sprite_decoding.h"
#endif

#include "read_hosts.h"
#include "test_support.h"

namespace {

// An image of Format_ARGB32, which the Qt hosts make, as R, G, B, A bytes.
sprite_read read_of(const char* way, uint32_t sprite, const QImage& image, const QString& error)
{
    sprite_read r{way, sprite, {}, 0, 0, {}};
    if (image.isNull()) {
        r.error = error.isEmpty() ? "no image and no error" : error.toStdString();
        return r;
    }
    if (image.format() != QImage::Format_ARGB32) {
        r.error = "an image of format " + std::to_string(int(image.format()));
        return r;
    }
    r.width = uint32_t(image.width());
    r.height = uint32_t(image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            r.rgba.insert(r.rgba.end(),
                          {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)), uint8_t(qAlpha(p))});
        }
    return r;
}

std::vector<sprite_read> qt_reads(const std::string& path, const std::vector<uint32_t>&)
{
    QImageReader by_name(QString::fromStdString(path));
    const QImage named = by_name.read();
    std::vector<sprite_read> out = {read_of("by name", 0, named, by_name.errorString())};

    const bytes data = read_file(path);
    QByteArray array(reinterpret_cast<const char*>(data.data()), int(data.size()));
    QBuffer buffer(&array);
    buffer.open(QIODevice::ReadOnly);
    QImageReader from_buffer(&buffer);
    const QImage read = from_buffer.read();
    out.push_back(read_of("from memory", 0, read, from_buffer.errorString()));
    return out;
}

#ifdef MIRVANE_READ_WINDOW
// Each sprite decoded for the large view, pixel for pixel, and for a tile
// large enough to hold it whole, as the window decodes them.
std::vector<sprite_read> window_reads(const std::string& path, const std::vector<uint32_t>& sprites)
{
    SpriteSource source;
    const result open = source.Open(path);
    const bool opened = open.what == outcome::ok;
    const sprite_list list = source.List();
    const auto budget = std::make_shared<MemoryBudget>(in_process_memory_budget);
    const std::atomic<bool> cancelled{false};
    std::vector<sprite_read> out;
    for (const uint32_t s : sprites) {
        const std::string label = path + "[" + std::to_string(s) + "]";
        if (!opened || s >= list.sprites.size()) {
            for (const char* way : {"large", "tile"})
                out.push_back({way, s, opened ? list.error.message : open.detail, 0, 0, {}});
            continue;
        }
        decoded_large large;
        if (!decode_large(full_colour_addon(), source, list.sprites[s], label, budget, cancelled, &large))
            large.refusal = "cancelled";
        out.push_back(read_of("large", s, large.image, large.refusal));
        const uint64 side = std::max(shown_width(large.extent.width, large.extent.shape),
                                     shown_height(large.extent.height, large.extent.shape));
        decoded_tile tile;
        if (!decode_tile(full_colour_addon(), source, list.sprites[s], label,
                         uint32_t(std::max<uint64>(side, 1)), budget, cancelled, &tile))
            tile.refusal = "cancelled";
        out.push_back(read_of("tile", s, tile.reduced ? QImage() : tile.image,
                              tile.reduced ? QString("reduced") : tile.refusal));
    }
    return out;
}
#endif

} // namespace

read_host qt_host()
{
    return {"qt", host_kind::rgba, false, qt_reads, {}};
}

#ifdef MIRVANE_READ_WINDOW
read_host window_host()
{
    return {"window", host_kind::rgba, true, window_reads, {}};
}
#endif
