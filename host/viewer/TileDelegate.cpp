// SPDX-License-Identifier: MIT
#include "TileDelegate.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "SpriteSheet.h"
#include "TileNameEditor.h"

namespace {

constexpr int margin = 6;
constexpr int text_lines = 3;

} // namespace

QSize TileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const int line = option.fontMetrics.height();
    return QSize(fSide + 2 * margin + 24, fSide + 3 * margin + text_lines * line);
}

namespace {

// Where a tile's name is written, under its picture of `side`.
QRect name_line(const QRect& tile, int side, int line)
{
    return QRect(tile.left() + 2, tile.top() + margin + side - 1 + margin, tile.width() - 4, line);
}

} // namespace

QSize TileDelegate::Shown(const QSize& pixels, const QSize& shape) const
{
    // In 64 bits: a sprite's side times its pixels' shape can pass what an
    // int holds.
    const qint64 w = qint64(std::max(1, pixels.width())) * std::max(1, shape.width()),
                 h = qint64(std::max(1, pixels.height())) * std::max(1, shape.height());
    qint64 zoom = std::min(fSide / w, fSide / h);
    if (fSharedZoom > 0 && zoom >= fSharedZoom) zoom = fSharedZoom;
    if (zoom >= 1) return QSize(int(w * zoom), int(h * zoom));
    // Reduced smoothly only when even one screen pixel a pixel is too large:
    // the longer side fits the tile, the other in proportion.
    const qint64 longer = std::max(w, h);
    return QSize(int(std::max<qint64>(1, w * fSide / longer)), int(std::max<qint64>(1, h * fSide / longer)));
}

void TileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    painter->save();
    const QRect tile = option.rect;
    // The selection drawn here, in the colours the text is drawn in, so
    // that styles cannot leave one unreadable on the other.
    const bool chosen = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    if (chosen)
        painter->fillRect(tile.adjusted(1, 1, -1, -1), option.palette.brush(group, QPalette::Highlight));
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(option.palette.color(group, QPalette::Highlight).darker());
        painter->drawRect(tile.adjusted(1, 1, -2, -2));
    }
    const QRect picture(tile.left() + (tile.width() - fSide) / 2, tile.top() + margin, fSide, fSide);
    const QImage image = index.data(SpriteSheet::ImageRole).value<QImage>();
    const QString refusal = index.data(SpriteSheet::RefusalRole).toString();
    if (!image.isNull()) {
        const QSize shape = index.data(SpriteSheet::ShapeRole).toSize();
        // The sprite's own size and shape, whatever size its picture is
        // kept at (a large sprite's is reduced).
        const QSize own = index.data(SpriteSheet::HeaderSizeRole).toSize();
        const QSize shown = own.isValid() ? Shown(own, index.data(SpriteSheet::HeaderShapeRole).toSize())
                                          : Shown(image.size(), shape);
        // Smooth unless each pixel of the picture takes whole screen pixels.
        const qint64 across = qint64(image.width()) * std::max(1, shape.width()),
                     down = qint64(image.height()) * std::max(1, shape.height());
        painter->setRenderHint(QPainter::SmoothPixmapTransform,
                               shown.width() % across != 0 || shown.height() % down != 0);
        const QRect where(picture.left() + (picture.width() - shown.width()) / 2,
                          picture.top() + (picture.height() - shown.height()) / 2, shown.width(),
                          shown.height());
        painter->drawImage(where, image);
    } else {
        painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
        // The whole refusal is the tile's tooltip and the large view's.
        const QString words =
            refusal.isEmpty() ? QObject::tr("decoding...") : index.data(SpriteSheet::BriefRole).toString();
        painter->drawText(picture, Qt::AlignCenter | Qt::TextWordWrap, words);
    }

    painter->setPen(option.palette.color(group, chosen ? QPalette::HighlightedText : QPalette::Text));
    const int line = option.fontMetrics.height();
    QRect text = name_line(tile, fSide, line);
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->drawText(text, Qt::AlignHCenter,
                      option.fontMetrics.elidedText(name, Qt::ElideRight, text.width()));
    const QSize size = index.data(SpriteSheet::SizeRole).toSize();
    if (size.isValid()) {
        text.translate(0, line);
        painter->drawText(text, Qt::AlignHCenter, QString("%1 x %2").arg(size.width()).arg(size.height()));
        text.translate(0, line);
        painter->drawText(text, Qt::AlignHCenter,
                          QObject::tr("%1 bpp").arg(index.data(SpriteSheet::DepthRole).toInt()));
    }
    painter->restore();
}

QWidget* TileDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const
{
    auto* editor = new TileNameEditor(index, parent);
    editor->setToolTip(tr("At most 12 characters: Enter renames, Escape leaves the name as it was"));
    return editor;
}

void TileDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Once: the tile's data changes as its picture arrives, and what is
    // being typed stays.
    auto* names = qobject_cast<TileNameEditor*>(editor);
    if (names != nullptr && names->Original().isNull())
        names->SetOriginal(index.data(Qt::DisplayRole).toString());
}

void TileDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const
{
    auto* names = qobject_cast<TileNameEditor*>(editor);
    if (names == nullptr || Commit(names)) return;
    // The editor closes all the same: the status bar says why.
    emit const_cast<TileDelegate*>(this)->Said(names->Reason(), 10000);
}

void TileDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex&) const
{
    // Over the name, as tall as the editor needs.
    const int line = option.fontMetrics.height();
    const QRect text = name_line(option.rect, fSide, line);
    const int height = std::max(line + 6, editor->sizeHint().height());
    editor->setGeometry(text.left(), text.center().y() - height / 2, text.width(), height);
}

bool TileDelegate::Commit(TileNameEditor* editor) const
{
    if (editor->text() == editor->Original() || !editor->Tile().isValid() || !fRename) return true;
    const QString why = fRename(editor->Tile(), editor->text());
    if (why.isEmpty()) return true;
    editor->ShowReason(why);
    return false;
}

bool TileDelegate::eventFilter(QObject* watched, QEvent* event)
{
    auto* editor = qobject_cast<TileNameEditor*>(watched);
    if (editor == nullptr) return QStyledItemDelegate::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Refused, it stays open with what was typed and why.
            if (Commit(editor)) emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
        if (key == Qt::Key_Escape) {
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        // Its own menu, or another window for a while: still being edited.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return false;
        if (Commit(editor)) emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        return false;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
