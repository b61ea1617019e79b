// SPDX-License-Identifier: MIT
// The tiles as a list view of icons, dragged as the window wants them:
// out of the window as PNG files, and among themselves to reorder the
// file, dropped between two tiles, where a line shows it will go. Qt's own
// moves of icons only lay them out anew, and its drop refuses a drag that
// offers a copy to other programs: both are done here instead.
#ifndef HOST_VIEWER_TILE_VIEW_H
#define HOST_VIEWER_TILE_VIEW_H

#include <QListView>

class TileView : public QListView {
    Q_OBJECT

  public:
    explicit TileView(QWidget* parent = nullptr);

    // The row of the tile before which tiles dropped at `at` (in the
    // viewport) stand: the one under the pointer, or the next when the
    // pointer is past its middle; the count for after the last.
    int DropRow(const QPoint& at) const;
    // Where the line shows the tiles will go while they are dragged over
    // the others; -1 for none.
    int ShownDrop() const { return fDropAt; }

  signals:
    // Words for the status bar, for `timeout` milliseconds.
    void Said(const QString& text, int timeout);

  protected:
    void startDrag(Qt::DropActions supported) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // Whether `event` carries these tiles, to be moved among them now.
    bool Moves(const QDropEvent* event) const;
    // Whether it carries tiles of these that cannot be moved now.
    bool Unmovable(const QDropEvent* event) const;
    void ShowDrop(int row);

    int fDropAt = -1;
};

#endif
