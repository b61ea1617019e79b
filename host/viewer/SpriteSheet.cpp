// SPDX-License-Identifier: MIT
// The sheet as a list model: its rows, their data for the tiles, and the
// tiles' drag among themselves. Its work is in SheetWork.cpp.
#include "SpriteSheet.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QMimeData>

#include <algorithm>
#include <climits>

#include "PlainText.h"

namespace {

// What a dragged tile carries: the sheet it came from, then its rows there.
const char rows_type[] = "application/x-mirvane-sprite-rows";

// A sheet's mark in what its tiles carry, so that tiles dropped on another
// window's, or another program's, never move its rows: the process and
// the sheet, of all it made.
QByteArray new_sheet_mark()
{
    static std::atomic<quint64> made{0};
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' + QByteArray::number(++made);
}

} // namespace

uint64 sheet_budget::Total() const
{
    // The list counts 32 bytes a sprite, a bound the constructor asserts. Widened before the
    // product, which could overflow a narrower type; a million sprites count 32,000,000 bytes.
    return uint64(most_sprites) * 32 + tiles + held_file + tile_decodings + large;
}

SpriteSheet::SpriteSheet(const AddOn& translator, QObject* parent, const sheet_budget& budget)
    : QAbstractListModel(parent), fTranslator(translator), fLimits(budget), fMark(new_sheet_mark()),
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
    // Without this the waits below would last until all queued work was done.
    Cancel();
    // The work in flight posts to this sheet: it must end first.
    fPool.waitForDone();
    fLargePool.waitForDone();
}

void SpriteSheet::Cancel()
{
    // Set before the budgets are woken, so that whatever wakes finds it already true. It is never
    // set back: Restart() makes a new flag instead.
    fCancelled->store(true);
    fTileBudget->Wake();
    fLargeBudget->Wake();
}

// Rebuilds the full entry from the compact row. at() throws for a row out of range, so callers
// check first.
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
    if (fSource->ReadAt(entry.offset, bytes.data(), bytes.size()).what != outcome::ok) return false;
    entry.offset = 0;
    entry.size = uint32(bytes.size());
    return read_sprite_info(bytes.data(), bytes.size(), entry, info);
}

std::string SpriteSheet::Label(size_t row) const
{
    // Needs a loaded source and a row in range; neither is tested here.
    return fSource->Label(Entry(row));
}

const decoded_tile* SpriteSheet::Tile(size_t row) const
{
    // Null while the tile is not decoded, and again once the cache has dropped it. The cache owns
    // it and may delete it at the next insert, so the pointer is for immediate use only.
    return fTiles.object(row);
}

int SpriteSheet::rowCount(const QModelIndex& parent) const
{
    // A flat list: a row has no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(std::min<size_t>(fRows.size(), INT32_MAX));
}

// Answers from the row, the cached tile or the header, and never waits for a decoding. Roles that
// depend on a tile give an empty or neutral value until it arrives.
QVariant SpriteSheet::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= fRows.size()) return {};
    const size_t row = size_t(index.row());
    const row_entry& entry = fRows[row];
    const auto name = [&entry] {
        return QString::fromStdString(printable_name(std::string(entry.name, entry.name_length)));
    };
    const decoded_tile* tile = Tile(row);
    // A refused tile has a record but no size or depth to tell.
    const bool shown = tile != nullptr && tile->refusal.isEmpty();
    switch (role) {
    case Qt::DisplayRole:
        return name();
    case Qt::ToolTipRole:
        // Qt takes a tooltip that looks like markup as markup: escaped,
        // it shows as written.
        return plain_tooltip(tile == nullptr || tile->refusal.isEmpty() ? name() : tile->refusal);
    case ImageRole:
        // The only role that starts a decoding. The null image stands in until Arrived() signals
        // the row as changed and the view asks again.
        if (tile == nullptr) RequestTile(row);
        return tile != nullptr ? tile->image : QImage();
    case RefusalRole:
        return tile != nullptr ? tile->refusal : QString();
    case BriefRole:
        if (tile == nullptr) return QString();
        // A refused sprite with no short text gives its whole refusal.
        return tile->brief.isEmpty() ? tile->refusal : tile->brief;
    case SizeRole:
        return shown ? QSize(int(tile->extent.width), int(tile->extent.height)) : QSize();
    case DepthRole:
        return shown ? int(tile->extent.bpp) : 0;
    // These three read the header at each call, so they serve rows whose tile was never asked for.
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
        // A reduced tile is drawn as it is, one by one; other tiles are stretched by the sprite's
        // own factors.
        if (tile == nullptr || tile->reduced) return QSize(1, 1);
        return QSize(int(tile->extent.shape.x_factor), int(tile->extent.shape.y_factor));
    default:
        return {};
    }
}

Qt::ItemFlags SpriteSheet::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = QAbstractListModel::flags(index);
    // A tile's name is renamed in place.
    return index.isValid() ? base | Qt::ItemIsDragEnabled | Qt::ItemIsEditable : base | Qt::ItemIsDropEnabled;
}

QStringList SpriteSheet::mimeTypes() const
{
    return {rows_type};
}

QMimeData* SpriteSheet::mimeData(const QModelIndexList& indexes) const
{
    QByteArray rows;
    QDataStream out(&rows, QIODevice::WriteOnly);
    out << fMark;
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

bool SpriteSheet::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                  const QModelIndex&) const
{
    if (action != Qt::MoveAction || data == nullptr || !data->hasFormat(rows_type)) return false;
    QDataStream in(data->data(rows_type));
    QByteArray mark;
    in >> mark;
    return in.status() == QDataStream::Ok && mark == fMark;
}

bool SpriteSheet::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                               const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    // Dropped on a tile: before it; on no tile: at the end.
    const int to = row >= 0 ? row : parent.isValid() ? parent.row() : rowCount();
    QDataStream in(data->data(rows_type));
    QByteArray mark;
    in >> mark;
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
