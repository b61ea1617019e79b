// SPDX-License-Identifier: MIT
// The tiles as the user asks for them: narrowed to the names holding what
// is typed, in the file's order or sorted by name, size or depth; and
// what a tile dragged out of the window carries. The tiles reorder the
// file by dragging only as they stand in it: in its order, none left out.
#ifndef HOST_VIEWER_TILE_FILTER_H
#define HOST_VIEWER_TILE_FILTER_H

#include <QSortFilterProxyModel>

#include <functional>

class TileFilter : public QSortFilterProxyModel {
    Q_OBJECT

  public:
    enum Order { FileOrder, ByName, BySize, ByDepth };
    // Builds the data of a drag of these rows of the sprite sheet.
    using DragData = std::function<QMimeData*(const QList<int>& rows)>;

    explicit TileFilter(QObject* parent = nullptr);

    // Keeps the sprites whose name holds `text`, in any case.
    void SetText(const QString& text);
    void SetOrder(Order order);
    Order CurrentOrder() const { return fOrder; }
    // The sheet's row of a tile, -1 for none.
    int SheetRow(const QModelIndex& tile) const;
    void SetDragData(DragData make) { fDragData = std::move(make); }
    // Whether a drop among the tiles can reorder the file.
    bool Reorderable() const { return fOrder == FileOrder && fText.isEmpty(); }

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

  private:
    Order fOrder = FileOrder;
    QString fText;
    DragData fDragData;
};

#endif
