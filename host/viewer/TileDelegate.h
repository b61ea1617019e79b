// SPDX-License-Identifier: MIT
// How a sprite's tile is drawn: its picture at the largest whole zoom that
// fits (reduced smoothly only when even one screen pixel a pixel is too
// large), at its true shape, then its name, size and depth; a refused
// sprite shows the host's diagnosis instead.
#ifndef HOST_VIEWER_TILE_DELEGATE_H
#define HOST_VIEWER_TILE_DELEGATE_H

#include <QStyledItemDelegate>

#include "SpriteSheet.h"

class TileDelegate : public QStyledItemDelegate {
  public:
    static constexpr int picture_side = int(SpriteSheet::tile_side);

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

#endif
