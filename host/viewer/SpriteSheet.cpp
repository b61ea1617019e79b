// SPDX-License-Identifier: MIT
#include "SpriteSheet.h"

#include <QDataStream>
#include <QFileInfo>
#include <QMimeData>
#include <QThreadPool>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

#include "PlainText.h"

namespace {

// Tiles sent back at once: enough to spare the interface a signal each,
// few enough that tiles arrive steadily.
constexpr size_t batch_size = 8;
// What a dragged tile carries: its rows in this sheet.
const char rows_type[] = "application/x-mirvane-sprite-rows";
// How often the walk tells how far it got, in bytes of the file.
constexpr uint64 progress_step = uint64(16) << 20;
// What a kept tile costs beside its pixels: the record, the refusal.
constexpr uint64 tile_overhead = 256;

} // namespace

uint64 sheet_budget::Total() const
{
    return uint64(most_sprites) * 32 + tiles + held_file + tile_decodings + large;
}

SpriteSheet::SpriteSheet(const AddOn& translator, QObject* parent, const sheet_budget& budget)
    : QAbstractListModel(parent), fTranslator(translator), fLimits(budget),
      fTileBudget(std::make_shared<MemoryBudget>(budget.tile_decodings)),
      fLargeBudget(std::make_shared<MemoryBudget>(budget.large))
{
    static_assert(sizeof(row_entry) <= 32, "the list's share counts 32 bytes a sprite");
    fTiles.setMaxCost(int(std::min<uint64>(budget.tiles, uint64(INT32_MAX))));
    // Keep a core for the interface.
    fPool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    fLargePool.setMaxThreadCount(1);
}

SpriteSheet::~SpriteSheet()
{
    Cancel();
    // The work in flight posts to this sheet: it must end first.
    fPool.waitForDone();
    fLargePool.waitForDone();
}

void SpriteSheet::Cancel()
{
    fCancelled->store(true);
    fTileBudget->Wake();
    fLargeBudget->Wake();
}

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
        std::string error;
        if (!source->Open(path.toStdString(), &error)) {
            const QString why = path + ": " + text_of(error);
            QMetaObject::invokeMethod(
                this, [this, why] { Finished(nullptr, nullptr, why); }, Qt::QueuedConnection);
            return;
        }
        // Short enough to be changed: read whole, the file let go.
        if (source->Size() <= held) {
            auto bytes = std::make_shared<std::vector<unsigned char>>(size_t(source->Size()));
            if (!source->ReadAt(0, bytes->data(), bytes->size(), &error)) {
                const QString why = path + ": " + text_of(error);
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
        const std::string walk_error = source->Walk([&](const sprite_entry& sprite) {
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
        });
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
    const std::string error = source->Walk([&](const sprite_entry& sprite) {
        if (rows.size() >= fLimits.most_sprites) return false;
        row_entry row{sprite.offset, sprite.size, uint8(sprite.name.size()), {}};
        std::memcpy(row.name, sprite.name.data(), sprite.name.size());
        rows.push_back(row);
        return true;
    });
    if (!error.empty()) fProblem = QString::fromStdString(fFileName + ": " + error);
    fSource = std::move(source);
    fRows = std::move(rows);
    fQueued.assign(fRows.size(), false);
    fLoaded = true;
    endResetModel();
    emit Listed();
}

sprite_entry SpriteSheet::Entry(size_t row) const
{
    const row_entry& r = fRows.at(row);
    return {uint32(row), size_t(r.offset), r.size, std::string(r.name, r.name_length)};
}

bool SpriteSheet::Header(size_t row, sprite_info* info, bool with_palette) const
{
    if (fSource == nullptr || row >= fRows.size()) return false;
    sprite_entry entry = Entry(row);
    // The header and at most a palette of 256 pairs of colours: the rest
    // of the sprite is never read for it.
    const size_t most = SPRITE_PALETTE_OFFSET + (with_palette ? 256 * 8 : 0);
    std::vector<unsigned char> bytes(std::min<size_t>(entry.size, most));
    std::string why;
    if (!fSource->ReadAt(entry.offset, bytes.data(), bytes.size(), &why)) return false;
    entry.offset = 0;
    entry.size = uint32(bytes.size());
    return read_sprite_info(bytes.data(), bytes.size(), entry, info);
}

std::string SpriteSheet::Label(size_t row) const
{
    return fSource->Label(Entry(row));
}

const decoded_tile* SpriteSheet::Tile(size_t row) const
{
    return fTiles.object(row);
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

int SpriteSheet::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(std::min<size_t>(fRows.size(), INT32_MAX));
}

QVariant SpriteSheet::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= fRows.size()) return {};
    const size_t row = size_t(index.row());
    const row_entry& entry = fRows[row];
    const auto name = [&entry] {
        return QString::fromStdString(printable_name(std::string(entry.name, entry.name_length)));
    };
    const decoded_tile* tile = Tile(row);
    const bool shown = tile != nullptr && tile->refusal.isEmpty();
    switch (role) {
    case Qt::DisplayRole:
        return name();
    case Qt::ToolTipRole:
        // Qt takes a tooltip that looks like markup as markup: escaped,
        // it shows as written.
        return plain_tooltip(tile == nullptr || tile->refusal.isEmpty() ? name() : tile->refusal);
    case ImageRole:
        if (tile == nullptr) RequestTile(row);
        return tile != nullptr ? tile->image : QImage();
    case RefusalRole:
        return tile != nullptr ? tile->refusal : QString();
    case BriefRole:
        if (tile == nullptr) return QString();
        return tile->brief.isEmpty() ? tile->refusal : tile->brief;
    case SizeRole:
        return shown ? QSize(int(tile->extent.width), int(tile->extent.height)) : QSize();
    case DepthRole:
        return shown ? int(tile->extent.bpp) : 0;
    case HeaderSizeRole:
    case HeaderDepthRole:
    case HeaderShapeRole: {
        sprite_info info;
        if (!Header(row, &info, false)) return role == HeaderDepthRole ? QVariant(0) : QVariant(QSize());
        if (role == HeaderDepthRole) return int(std::max<int32>(0, info.bpp));
        if (role == HeaderShapeRole) return QSize(int(info.shape.x_factor), int(info.shape.y_factor));
        // Past what an int holds, no size: such a sprite is refused anyway.
        if (info.width <= 0 || info.height <= 0 || info.width > INT_MAX || info.height > INT_MAX)
            return QSize();
        return QSize(int(info.width), int(info.height));
    }
    case ShapeRole:
        if (tile == nullptr || tile->reduced) return QSize(1, 1);
        return QSize(int(tile->extent.shape.x_factor), int(tile->extent.shape.y_factor));
    default:
        return {};
    }
}

Qt::ItemFlags SpriteSheet::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = QAbstractListModel::flags(index);
    return index.isValid() ? base | Qt::ItemIsDragEnabled : base | Qt::ItemIsDropEnabled;
}

QStringList SpriteSheet::mimeTypes() const
{
    return {rows_type};
}

QMimeData* SpriteSheet::mimeData(const QModelIndexList& indexes) const
{
    QByteArray rows;
    QDataStream out(&rows, QIODevice::WriteOnly);
    for (const QModelIndex& index : indexes)
        if (index.isValid()) out << qint32(index.row());
    auto* data = new QMimeData;
    data->setData(rows_type, rows);
    return data;
}

Qt::DropActions SpriteSheet::supportedDropActions() const
{
    return Qt::MoveAction;
}

bool SpriteSheet::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                               const QModelIndex& parent)
{
    if (action != Qt::MoveAction || data == nullptr || !data->hasFormat(rows_type)) return false;
    // Dropped on a tile: before it; on no tile: at the end.
    const int to = row >= 0 ? row : parent.isValid() ? parent.row() : rowCount();
    QDataStream in(data->data(rows_type));
    std::vector<int> rows;
    while (!in.atEnd()) {
        qint32 r = 0;
        in >> r;
        if (r >= 0 && r < rowCount()) rows.push_back(int(r));
    }
    if (rows.empty()) return false;
    // After the drag has ended: the view still holds its rows meanwhile.
    QMetaObject::invokeMethod(
        this, [this, rows, to] { emit MoveWanted(rows, to); }, Qt::QueuedConnection);
    return true;
}
