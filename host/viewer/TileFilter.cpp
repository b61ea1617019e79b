// SPDX-License-Identifier: MIT
#include "TileFilter.h"

#include <QMimeData>
#include <QSize>

#include <algorithm>
#include <memory>

#include "SpriteSheet.h"

TileFilter::TileFilter(QObject* parent) : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setFilterRole(Qt::DisplayRole);
    // Sizes and depths arrive as sprites are decoded: keep the order.
    setDynamicSortFilter(true);
}

void TileFilter::SetText(const QString& text)
{
    // The text as it stands, never a pattern.
    fText = text;
    setFilterFixedString(text);
}

bool TileFilter::filterAcceptsRow(int row, const QModelIndex& parent) const
{
    // Without a text every tile stays, and no name is made for the asking:
    // a file of thousands of sprites opens as fast as without the filter.
    if (fText.isEmpty()) return true;
    return QSortFilterProxyModel::filterAcceptsRow(row, parent);
}

void TileFilter::SetOrder(Order order)
{
    fOrder = order;
    invalidate();
    sort(0, Qt::AscendingOrder);
}

int TileFilter::SheetRow(const QModelIndex& tile) const
{
    if (!tile.isValid()) return -1;
    return mapToSource(tile).row();
}

bool TileFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Ties keep the file's order.
    const auto file_order = [&] { return left.row() < right.row(); };
    switch (fOrder) {
    case ByName: {
        const int c = QString::compare(left.data(Qt::DisplayRole).toString(),
                                       right.data(Qt::DisplayRole).toString(), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : file_order();
    }
    case BySize: {
        const QSize a = left.data(SpriteSheet::HeaderSizeRole).toSize(),
                    b = right.data(SpriteSheet::HeaderSizeRole).toSize();
        const qint64 pa = a.isValid() ? qint64(a.width()) * a.height() : -1;
        const qint64 pb = b.isValid() ? qint64(b.width()) * b.height() : -1;
        return pa != pb ? pa < pb : file_order();
    }
    case ByDepth: {
        const int a = left.data(SpriteSheet::HeaderDepthRole).toInt(),
                  b = right.data(SpriteSheet::HeaderDepthRole).toInt();
        return a != b ? a < b : file_order();
    }
    case FileOrder:
        break;
    }
    return file_order();
}

Qt::ItemFlags TileFilter::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = QSortFilterProxyModel::flags(index);
    return index.isValid() && fDragData ? base | Qt::ItemIsDragEnabled : base;
}

QStringList TileFilter::mimeTypes() const
{
    // What a drop on the tiles takes: the sheet's own moves alone. Files and
    // images dropped pass on to the window, which adds them.
    return sourceModel() != nullptr ? sourceModel()->mimeTypes() : QStringList();
}

QMimeData* TileFilter::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    QModelIndexList sheet_indexes;
    for (const QModelIndex& index : indexes) {
        const int row = SheetRow(index);
        if (row < 0 || rows.contains(row)) continue;
        rows << row;
        sheet_indexes << mapToSource(index);
    }
    std::sort(rows.begin(), rows.end());
    // One drag for both: PNG files and the image for other programs, and,
    // while the tiles stand as in the file, the move among the tiles.
    QMimeData* data = fDragData ? fDragData(rows) : nullptr;
    if (!Reorderable() || sourceModel() == nullptr) return data;
    std::unique_ptr<QMimeData> move(sourceModel()->mimeData(sheet_indexes));
    if (move == nullptr) return data;
    if (data == nullptr) return move.release();
    for (const QString& format : move->formats()) data->setData(format, move->data(format));
    return data;
}

Qt::DropActions TileFilter::supportedDragActions() const
{
    // Copied out to other programs; moved among the tiles.
    return Qt::CopyAction | Qt::MoveAction;
}

bool TileFilter::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent) const
{
    return Reorderable() && QSortFilterProxyModel::canDropMimeData(data, action, row, column, parent);
}

bool TileFilter::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                              const QModelIndex& parent)
{
    return Reorderable() && QSortFilterProxyModel::dropMimeData(data, action, row, column, parent);
}
