// SPDX-License-Identifier: MIT
#include "TileFilter.h"

#include <QMimeData>
#include <QSize>

#include <algorithm>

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
        const QSize a = left.data(SpriteSheet::SizeRole).toSize(),
                    b = right.data(SpriteSheet::SizeRole).toSize();
        const qint64 pa = a.isValid() ? qint64(a.width()) * a.height() : -1;
        const qint64 pb = b.isValid() ? qint64(b.width()) * b.height() : -1;
        return pa != pb ? pa < pb : file_order();
    }
    case ByDepth: {
        const int a = left.data(SpriteSheet::DepthRole).toInt(),
                  b = right.data(SpriteSheet::DepthRole).toInt();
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
    return {"text/uri-list", "image/png"};
}

QMimeData* TileFilter::mimeData(const QModelIndexList& indexes) const
{
    if (!fDragData) return nullptr;
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        if (!rows.contains(SheetRow(index))) rows << SheetRow(index);
    std::sort(rows.begin(), rows.end());
    return fDragData(rows);
}
