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
    static constexpr int picture_side = int(SpriteSheet::tile_side); // at first

    using QStyledItemDelegate::QStyledItemDelegate;
    // Screen pixels of a tile's picture, across and down.
    void SetSide(int side) { fSide = side; }
    int Side() const { return fSide; }
    // Every sprite at this one whole zoom, so that their sizes compare
    // (one too large for its tile still fits it); 0: each fits its tile.
    void SetSharedZoom(int zoom) { fSharedZoom = zoom; }
    int SharedZoom() const { return fSharedZoom; }
    // How large a picture of `pixels` at `shape` is drawn.
    QSize Shown(const QSize& pixels, const QSize& shape) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    int fSide = picture_side;
    int fSharedZoom = 0;
};

#endif
