// SPDX-License-Identifier: MIT
#include "TileNameEditor.h"

#include <QLabel>

#include <algorithm>

TileNameEditor::TileNameEditor(const QModelIndex& tile, QWidget* parent) : QLineEdit(parent), fTile(tile)
{
    setFrame(true);
    setAlignment(Qt::AlignHCenter);
    // The reason, as a tooltip looks, beside the editor rather than in it:
    // a child of the editor would be cut to its size.
    fReason = new QLabel(parent);
    fReason->setTextFormat(Qt::PlainText);
    fReason->setWordWrap(true);
    fReason->setForegroundRole(QPalette::ToolTipText);
    fReason->setBackgroundRole(QPalette::ToolTipBase);
    fReason->setAutoFillBackground(true);
    fReason->setFrameShape(QFrame::Box);
    fReason->setMargin(3);
    fReason->hide();
    // Typing again: the reason no longer holds.
    connect(this, &QLineEdit::textEdited, this, [this] { ShowReason({}); });
}

TileNameEditor::~TileNameEditor()
{
    delete fReason;
}

void TileNameEditor::SetOriginal(const QString& name)
{
    fOriginal = name;
    setText(name);
    selectAll();
}

void TileNameEditor::ShowReason(const QString& why)
{
    fReason->setText(why);
    fReason->setVisible(!why.isEmpty() && isVisible());
    if (why.isEmpty()) return;
    PlaceReason();
    fReason->raise();
}

QString TileNameEditor::Reason() const
{
    return fReason->text();
}

void TileNameEditor::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    PlaceReason();
}

void TileNameEditor::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    PlaceReason();
}

void TileNameEditor::PlaceReason()
{
    if (fReason->text().isEmpty()) return;
    // Under the editor, at least as wide as it, kept within the tiles.
    const QWidget* room = parentWidget();
    const int width = std::min(std::max(this->width(), 220), std::max(room->width() - 4, this->width()));
    fReason->resize(width, std::max(fReason->heightForWidth(width), fReason->sizeHint().height()));
    const int x = std::clamp(geometry().center().x() - width / 2, 2, std::max(2, room->width() - width - 2));
    fReason->move(x, geometry().bottom() + 2);
}
