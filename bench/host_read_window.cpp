// SPDX-License-Identifier: MIT
// The window's reads, through its sheet of sprites as the window drives
// it, without a window shown.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <GraphicsDefs.h>

#include "SpriteSheet.h"
#include "host_reads.h"
#include "settings_override.h"

namespace {

// Longer than any read here takes on a slow machine: a read that never
// ends is reported, not waited for.
constexpr int most_milliseconds = 120000;

// What the sheet is asked for once it has listed the file: the first
// sprite's tile, the sprite whole for the large view, or both, as the
// window asks when it opens a file (the first sprite chosen, its tile
// drawn).
enum class asked { tile, whole, both };

read_outcome read_with_window(const std::string& path, ReadFigures* figures, asked what)
{
    read_outcome got;
    int argc = 1;
    char name[] = "host_peak_bench";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    if (!figures->Start(&got.error)) return got;
    // The window loads the add-on as it starts, in full colour.
    AddOn translator;
    const int32 full_colour = B_RGBA32;
    if (const result r = load_addon_in_space(default_addon_path(), &full_colour, &translator);
        r.what != outcome::ok) {
        got.error = r.message;
        return got;
    }
    const bool want_tile = what != asked::whole, want_whole = what != asked::tile;
    QImage tile_image, whole_image;
    bool tile_in = !want_tile, whole_in = !want_whole;
    {
        SpriteSheet sheet(translator);
        QEventLoop loop;
        const auto arrived = [&](const QImage& image, const QString& refusal, bool* in) {
            *in = true;
            if (image.isNull() && got.error.empty()) got.error = refusal.toStdString();
            if ((tile_in && whole_in) || !got.error.empty()) loop.quit();
        };
        QObject::connect(&sheet, &SpriteSheet::Failed, &loop, [&](const QString& why) {
            got.error = why.toStdString();
            loop.quit();
        });
        QObject::connect(&sheet, &SpriteSheet::Listed, &loop, [&] {
            if (want_whole) sheet.RequestLarge(0);
            if (want_tile) sheet.RequestTile(0);
        });
        QObject::connect(&sheet, &SpriteSheet::dataChanged, &loop, [&] {
            const decoded_tile* tile = sheet.Tile(0);
            if (tile_in || tile == nullptr) return;
            tile_image = tile->image;
            arrived(tile_image, tile->refusal, &tile_in);
        });
        QObject::connect(&sheet, &SpriteSheet::LargeReady, &loop, [&] {
            whole_image = sheet.Large().image;
            arrived(whole_image, sheet.Large().refusal, &whole_in);
        });
        QTimer::singleShot(most_milliseconds, &loop, [&] {
            got.error = path + ": no answer from the sheet in time";
            loop.quit();
        });
        sheet.Open(QString::fromStdString(path));
        loop.exec();
        figures->Stop();
    }
    if (!got.error.empty()) return got;
    // The size of the picture shown whole when there is one.
    const QImage& image = want_whole ? whole_image : tile_image;
    got.width = uint32(image.width());
    got.height = uint32(image.height());
    return got;
}

} // namespace

read_outcome read_with_window_tile(const std::string& path, ReadFigures* figures)
{
    return read_with_window(path, figures, asked::tile);
}

read_outcome read_with_window_shown(const std::string& path, ReadFigures* figures)
{
    return read_with_window(path, figures, asked::whole);
}

read_outcome read_with_window_opened(const std::string& path, ReadFigures* figures)
{
    return read_with_window(path, figures, asked::both);
}
