// SPDX-License-Identifier: MIT
// How a sprite's tile is drawn: its picture at the largest whole zoom that
// fits (reduced smoothly only when even one screen pixel a pixel is too
// large), at its true shape, then its name, size and depth; a refused
// sprite shows the host's diagnosis instead. Its name is renamed in place
// (TileNameEditor): Enter renames, Escape leaves it as it was.
#ifndef HOST_VIEWER_TILE_DELEGATE_H
#define HOST_VIEWER_TILE_DELEGATE_H

#include <QStyledItemDelegate>

#include <functional>

#include "SpriteSheet.h"

class TileNameEditor;

class TileDelegate : public QStyledItemDelegate {
    Q_OBJECT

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

    // Renames the sprite of `tile` to `name`: why it could not, or nothing.
    using Rename = std::function<QString(const QModelIndex& tile, const QString& name)>;
    void SetRename(Rename rename) { fRename = std::move(rename); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // When the tiles close the editor themselves (another tile chosen):
    // the rename is made, or Said says why not.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

  signals:
    // Words for the status bar, for `timeout` milliseconds.
    void Said(const QString& text, int timeout);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The rename `editor` asks for: true once made (or nothing changed),
    // else false with why shown beside the editor.
    bool Commit(TileNameEditor* editor) const;

    Rename fRename;
    int fSide = picture_side;
    int fSharedZoom = 0;
};

#endif
