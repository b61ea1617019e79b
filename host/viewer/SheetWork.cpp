// SPDX-License-Identifier: MIT
// The sheet's work off the interface thread: the file opened and walked
// for its sprites, the tiles and the large view decoded, and what arrives
// of it taken up.
#include "SpriteSheet.h"

#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "PlainText.h"

namespace {

// Tiles sent back at once: enough to spare the interface a signal each,
// few enough that tiles arrive steadily.
constexpr size_t batch_size = 8;
// How often the walk tells how far it got, in bytes of the file.
constexpr uint64 progress_step = uint64(16) << 20;
// What a kept tile costs beside its pixels: the record, the refusal.
constexpr uint64 tile_overhead = 256;

} // namespace

void SpriteSheet::Open(const QString& path)
{
    // What was shown before goes, with the work for it.
    beginResetModel();
    Restart();
    fSource.reset();
    fRows.clear();
    fQueued.clear();
    endResetModel();
    fPath = path;
    fFileName = QFileInfo(path).fileName().toStdString();
    const auto cancelled = fCancelled;
    const size_t most = fLimits.most_sprites;
    const uint64 held = fLimits.held_file;
    fPool.start([this, path, name = fFileName, cancelled, most, held] {
        auto source = std::make_shared<SpriteSource>();
        auto list = std::make_shared<listing>();
        if (const result r = source->Open(path.toStdString()); r.what != outcome::ok) {
            const QString why = path + ": " + text_of(r.detail);
            QMetaObject::invokeMethod(
                this, [this, why] { Finished(nullptr, nullptr, why); }, Qt::QueuedConnection);
            return;
        }
        // Short enough to be changed: read whole, the file let go.
        if (source->Size() <= held) {
            auto bytes = std::make_shared<std::vector<unsigned char>>(size_t(source->Size()));
            if (const result r = source->ReadAt(0, bytes->data(), bytes->size()); r.what != outcome::ok) {
                const QString why = path + ": " + text_of(r.message);
                QMetaObject::invokeMethod(
                    this, [this, why] { Finished(nullptr, nullptr, why); }, Qt::QueuedConnection);
                return;
            }
            source->Hold(std::move(bytes));
        }
        source->SetName(name);
        const qint64 total = qint64(source->Size());
        uint64 told = 0;
        bool cut = false;
        const std::string walk_error =
            source
                ->Walk([&](const sprite_entry& sprite) {
                    if (cancelled->load()) return false;
                    if (list->rows.size() >= most) {
                        cut = true;
                        return false;
                    }
                    row_entry row{sprite.offset, sprite.size, uint8(sprite.name.size()), {}};
                    std::memcpy(row.name, sprite.name.data(), sprite.name.size());
                    try {
                        list->rows.push_back(row);
                    } catch (const std::bad_alloc&) {
                        cut = true;
                        return false;
                    }
                    if (sprite.offset - told >= progress_step) {
                        told = sprite.offset;
                        const qint64 done = qint64(told);
                        QMetaObject::invokeMethod(
                            this, [this, done, total] { emit Progress(done, total); }, Qt::QueuedConnection);
                    }
                    return true;
                })
                .message;
        if (cancelled->load()) return;
        if (!walk_error.empty()) list->problem = text_of(walk_error);
        if (cut)
            list->problem =
                QObject::tr("only the first %1 sprites are shown").arg(qulonglong(list->rows.size()));
        std::shared_ptr<const SpriteSource> opened = std::move(source);
        QMetaObject::invokeMethod(
            this,
            [this, opened, list, cancelled] {
                if (!cancelled->load()) Finished(opened, list, {});
            },
            Qt::QueuedConnection);
    });
}

void SpriteSheet::Finished(std::shared_ptr<const SpriteSource> source, std::shared_ptr<listing> list,
                           const QString& error)
{
    if (source == nullptr) {
        fProblem = error;
        emit Failed(error);
        return;
    }
    const QString name = QString::fromStdString(fFileName);
    // A file whose list ends early still shows the sprites before the break.
    if (list->rows.empty()) {
        fProblem = name + ": not a sprite file" +
                   (list->problem.isEmpty() ? QString(" (it holds no sprite)") : ": " + list->problem);
        emit Failed(fProblem);
        return;
    }
    if (!list->problem.isEmpty()) fProblem = name + ": " + list->problem;
    beginResetModel();
    fSource = std::move(source);
    fRows = std::move(list->rows);
    fRows.shrink_to_fit();
    fQueued.assign(fRows.size(), false);
    fLoaded = true;
    endResetModel();
    emit Listed();
}

void SpriteSheet::Restart()
{
    // The work in flight holds the old flag and queue and stops; what it
    // already posted is dropped on arrival.
    Cancel();
    fCancelled = std::make_shared<std::atomic<bool>>(false);
    fTileQueue = std::make_shared<tile_queue>();
    fTiles.clear();
    fQueuedCount = 0;
    fLarge = {};
    fLargeRow = -1;
    ++*fLargeSerial;
    fLoaded = false;
    fProblem.clear();
}

void SpriteSheet::Show(std::shared_ptr<const std::vector<unsigned char>> data, const QString& path)
{
    beginResetModel();
    Restart();
    fPath = path;
    fFileName = QFileInfo(path).fileName().toStdString();
    auto source = std::make_shared<SpriteSource>();
    source->Hold(std::move(data));
    source->SetName(fFileName);
    std::vector<row_entry> rows;
    // Made in memory: walked here, at once.
    const std::string error =
        source
            ->Walk([&](const sprite_entry& sprite) {
                if (rows.size() >= fLimits.most_sprites) return false;
                row_entry row{sprite.offset, sprite.size, uint8(sprite.name.size()), {}};
                std::memcpy(row.name, sprite.name.data(), sprite.name.size());
                rows.push_back(row);
                return true;
            })
            .message;
    if (!error.empty()) fProblem = QString::fromStdString(fFileName + ": " + error);
    fSource = std::move(source);
    fRows = std::move(rows);
    fQueued.assign(fRows.size(), false);
    fLoaded = true;
    endResetModel();
    emit Listed();
}

void SpriteSheet::RequestTile(size_t row) const
{
    if (row >= fRows.size() || fQueued[row] || fTiles.contains(row)) return;
    fQueued[row] = true;
    ++fQueuedCount;
    {
        std::lock_guard<std::mutex> hold(fTileQueue->lock);
        fTileQueue->work.push_back({row, Entry(row), Label(row)});
        // As many decoding as the pool has threads, each taking the
        // latest asked for: what the view shows now comes first.
        if (fTileQueue->workers >= fPool.maxThreadCount()) return;
        ++fTileQueue->workers;
    }
    auto* self = const_cast<SpriteSheet*>(this);
    const auto queue = fTileQueue;
    const auto source = fSource;
    const auto cancelled = fCancelled;
    const auto budget = fTileBudget;
    const AddOn* translator = &fTranslator;
    fPool.start([self, queue, source, cancelled, budget, translator] {
        std::vector<std::pair<size_t, decoded_tile>> batch;
        const auto send = [&] {
            if (batch.empty()) return;
            // Dropped on arrival when the sheet shows other sprites since.
            QMetaObject::invokeMethod(
                self,
                [self, cancelled, done = std::move(batch)] {
                    if (!cancelled->load()) self->Arrived(done);
                },
                Qt::QueuedConnection);
            batch.clear();
        };
        for (;;) {
            tile_work next;
            {
                std::lock_guard<std::mutex> hold(queue->lock);
                if (queue->work.empty() || cancelled->load()) {
                    --queue->workers;
                    break;
                }
                next = std::move(queue->work.back());
                queue->work.pop_back();
            }
            decoded_tile tile;
            if (!decode_tile(*translator, *source, next.sprite, next.label, tile_side, budget, *cancelled,
                             &tile))
                continue;
            batch.emplace_back(next.row, std::move(tile));
            if (batch.size() >= batch_size) send();
        }
        send();
    });
}

void SpriteSheet::Arrived(const std::vector<std::pair<size_t, decoded_tile>>& batch)
{
    if (batch.empty()) return;
    size_t first = batch.front().first, last = first;
    for (const auto& [row, tile] : batch) {
        if (fQueued[row]) --fQueuedCount;
        fQueued[row] = false;
        const uint64 cost = uint64(tile.image.sizeInBytes()) + tile_overhead;
        fTiles.insert(row, new decoded_tile(tile), int(cost));
        first = std::min(first, row);
        last = std::max(last, row);
    }
    // The rows between that did not change cost a repaint, not a signal each.
    emit dataChanged(index(int(first)), index(int(last)));
}

void SpriteSheet::RequestLarge(size_t row)
{
    if (row >= fRows.size()) return;
    // The one before goes first: its share of the budget is the new one's.
    fLarge = {};
    fLargeRow = -1;
    const auto latest = fLargeSerial;
    const quint64 serial = ++*latest;
    const auto source = fSource;
    const auto cancelled = fCancelled;
    const auto budget = fLargeBudget;
    const AddOn* translator = &fTranslator;
    const sprite_entry sprite = Entry(row);
    const std::string label = Label(row);
    fLargePool.start([this, source, cancelled, budget, translator, sprite, label, row, serial, latest] {
        if (latest->load() != serial) return;
        decoded_large large;
        if (!decode_large(*translator, *source, sprite, label, budget, *cancelled, &large)) return;
        QMetaObject::invokeMethod(
            this, [this, row, serial, large] { LargeArrived(row, serial, large); }, Qt::QueuedConnection);
    });
}

void SpriteSheet::LargeArrived(size_t row, quint64 serial, decoded_large large)
{
    // One chosen since is on its way.
    if (serial != fLargeSerial->load()) return;
    fLarge = std::move(large);
    fLargeRow = int(row);
    emit LargeReady(int(row));
}
