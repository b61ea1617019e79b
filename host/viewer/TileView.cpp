// SPDX-License-Identifier: MIT
#include "TileView.h"

#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

// Turns tile drags into reorderings of the model, or into copies for other programs. A drag starts
// with the model's own data, and the enter, move and drop handlers then ask Moves whether it can
// reorder the tiles. DropRow turns the pointer into an insertion row, fDropAt holds that row for
// paintEvent's line while the drag is over the view, and the drop hands a freshly computed row to
// the model. The view itself changes no rows.
TileView::TileView(QWidget* parent) : QListView(parent) {}

int TileView::DropRow(const QPoint& at) const
{
    // The tiles stand in rows of the file's order: the first tile after
    // the pointer, as one reads, found by halving.
    const auto after = [&](int row) {
        const QRect tile = visualRect(model()->index(row, 0, rootIndex()));
        // A tile at x 100 to 199 has its centre at 149: a pointer at 148 goes before it, one at
        // 149 or beyond goes after it.
        return tile.top() > at.y() || (tile.bottom() >= at.y() && tile.center().x() > at.x());
    };
    // Rows below low are before the pointer, rows from high on are after it. With four tiles and
    // the pointer between rows 1 and 2, the tests at 2 and 1 leave low at 2. No model or no rows
    // gives 0.
    int low = 0, high = model() != nullptr ? model()->rowCount(rootIndex()) : 0;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (after(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

bool TileView::Moves(const QDropEvent* event) const
{
    // The action offered must include a move, even if a copy is proposed; row and column -1 ask
    // about the data in general, not about one place.
    return model() != nullptr && (event->possibleActions() & Qt::MoveAction) &&
           model()->canDropMimeData(event->mimeData(), Qt::MoveAction, -1, -1, rootIndex());
}

bool TileView::Unmovable(const QDropEvent* event) const
{
    if (event->source() != this || model() == nullptr) return false;
    for (const QString& type : model()->mimeTypes())
        if (event->mimeData()->hasFormat(type)) return !Moves(event);
    return false;
}

void TileView::ShowDrop(int row)
{
    // Moves of the pointer within one gap cost no repaint.
    if (row == fDropAt) return;
    fDropAt = row;
    viewport()->update();
}

void TileView::startDrag(Qt::DropActions supported)
{
    QModelIndexList dragged;
    for (const QModelIndex& index : selectedIndexes())
        if (model()->flags(index) & Qt::ItemIsDragEnabled) dragged << index;
    if (dragged.isEmpty()) return;
    QMimeData* carried = model()->mimeData(dragged);
    if (carried == nullptr) return;
    // The tile under the pointer as it is drawn, chosen, and how many
    // more go with it.
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    QModelIndex shown = indexAt(pointer);
    // The pointer may have left the dragged tiles before the drag began.
    if (!dragged.contains(shown)) shown = dragged.front();
    const QRect tile = visualRect(shown);
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: a 100 by 120 tile at ratio 2 needs 200 by 240, while the painting
    // below stays in tile coordinates.
    QPixmap picture(tile.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        QStyleOptionViewItem option = viewOptions();
        option.rect = QRect(QPoint(0, 0), tile.size());
        option.state |= QStyle::State_Selected;
        itemDelegate(shown)->paint(&painter, option, shown);
        if (dragged.size() > 1) {
            const QString more = QStringLiteral("+%1").arg(dragged.size() - 1);
            QRect badge = painter.fontMetrics().boundingRect(more).adjusted(-4, -2, 4, 2);
            badge.moveTopRight(QPoint(tile.width() - 2, 2));
            painter.setBrush(palette().color(QPalette::Highlight));
            painter.setPen(palette().color(QPalette::HighlightedText));
            painter.drawRoundedRect(badge, 4, 4);
            painter.drawText(badge, Qt::AlignCenter, more);
        }
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(carried);
    drag->setPixmap(picture);
    drag->setHotSpot(tile.contains(pointer) ? pointer - tile.topLeft() : QPoint(tile.width() / 2, 0));
    // Copied to other programs; moved among the tiles, where the drop
    // makes the change.
    drag->exec(supported, Qt::CopyAction);
    // The result of exec is left unread: dropMimeData has already moved the rows, so removing the
    // selection after a move, as Qt's views do, would lose sprites.
    ShowDrop(-1);
}

void TileView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!Moves(event)) {
        if (Unmovable(event))
            emit Said(tr("Tiles reorder the file only in file order, with no filter"), 5000);
        // Files and images pass on to the window, which adds them.
        event->ignore();
        return;
    }
    // startDrag makes copying the default, so the move is set explicitly and accepted without
    // taking the proposed action.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    setState(DraggingState);
    ShowDrop(DropRow(event->pos()));
}

void TileView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!Moves(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    ShowDrop(DropRow(event->pos()));
    // Near an edge the tiles scroll, as Qt's own drags scroll them.
    const QRect inner = viewport()->rect().adjusted(autoScrollMargin(), autoScrollMargin(),
                                                    -autoScrollMargin(), -autoScrollMargin());
    if (hasAutoScroll() && !inner.contains(event->pos())) startAutoScroll();
}

void TileView::dragLeaveEvent(QDragLeaveEvent* event)
{
    ShowDrop(-1);
    QListView::dragLeaveEvent(event);
}

void TileView::dropEvent(QDropEvent* event)
{
    // Cleared before the checks, so that a refused drop leaves no line, scrolling or dragging
    // state behind.
    ShowDrop(-1);
    stopAutoScroll();
    setState(NoState);
    if (!Moves(event)) {
        event->ignore();
        return;
    }
    if (model()->dropMimeData(event->mimeData(), Qt::MoveAction, DropRow(event->pos()), 0, rootIndex())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TileView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (fDropAt < 0 || model() == nullptr) return;
    // A line down the gap the tiles will go into.
    const int count = model()->rowCount(rootIndex());
    if (count == 0) return;
    // The count itself is a valid drop row but has no tile, so the last tile stands in and the
    // line goes to its right. With spacing 8, a left edge at 200 puts the line at 195.
    const QRect tile = visualRect(model()->index(std::min(fDropAt, count - 1), 0, rootIndex()));
    const int x = fDropAt < count ? tile.left() - spacing() / 2 - 1 : tile.right() + spacing() / 2 + 1;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
    painter.drawLine(x, tile.top() + 2, x, tile.bottom() - 2);
}
