// SPDX-License-Identifier: MIT
#include "TileBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include "TileDelegate.h"

// TileDelegate::Shown finds that zoom by whole division: at a side of 96, a 30 x 20 sprite of
// square pixels gets the smaller of 96 / 30 = 3 and 96 / 20 = 4, so 3.
QString TileBar::FitTip()
{
    return tr("Each sprite as large as its tile holds it, at a whole zoom, whatever its size (one larger "
              "than its tile shrunk to fit).");
}

// TileBrowser::UpdateSharedZoom works the zoom out from the sprites' headers and keeps it at 1 or
// more.
QString TileBar::ActualSizeTip()
{
    return tr("Every sprite at one shared zoom, the largest at which they all fit their tiles, so that "
              "their sizes compare: a small sprite looks small, as in Paint.");
}

TileBar::TileBar(QWidget* parent) : QWidget(parent)
{
    // Made without a parent: the layouts below hand each widget to the bar, which then deletes it.
    fFilter = new QLineEdit;
    fFilter->setPlaceholderText(tr("Filter by name (Ctrl+F)"));
    fFilter->setClearButtonEnabled(true);
    fFilter->setToolTip(tr("Shows only the sprites whose name holds what you type"));
    fOrder = new QComboBox;
    // TileBrowser casts the index to a TileFilter::Order, so these items must keep that enum's
    // order.
    fOrder->addItems({tr("File order"), tr("Name"), tr("Size"), tr("Depth")});
    fOrder->setToolTip(tr("Order of the tiles"));
    fScale = new QComboBox;
    // The index matters here too: 1 is what ActualSizeChanged reports as on.
    fScale->addItems({tr("Fit"), tr("Actual size")});
    fScale->setItemData(0, FitTip(), Qt::ToolTipRole);
    fScale->setItemData(1, ActualSizeTip(), Qt::ToolTipRole);
    fScale->setToolTip(tr("Fit: %1\nActual size: %2").arg(FitTip(), ActualSizeTip()));
    fSide = new QSlider(Qt::Horizontal);
    // The slider counts steps, not pixels, so that only multiples of side_step can be chosen: 2 to
    // 16 stands for 32 to 256.
    fSide->setRange(smallest_side / side_step, largest_side / side_step);
    fSide->setValue(TileDelegate::picture_side / side_step);
    fSide->setPageStep(2);
    fSide->setMinimumWidth(60);
    fSide->setMaximumWidth(160);
    fSide->setToolTip(tr("Tile size"));

    // Two rows, the filter across the whole width above the rest, so that
    // the bar stays narrow enough to leave the large view its room.
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    rows->addWidget(fFilter);
    auto* row = new QHBoxLayout;
    auto* sort_label = new QLabel(tr("Sort:"));
    sort_label->setTextFormat(Qt::PlainText);
    row->addWidget(sort_label);
    row->addWidget(fOrder);
    row->addWidget(fScale);
    auto* size_label = new QLabel(tr("Size:"));
    size_label->setTextFormat(Qt::PlainText);
    size_label->setBuddy(fSide);
    row->addWidget(size_label);
    // The slider alone stretches, up to its maximum width.
    row->addWidget(fSide, 1);
    rows->addLayout(row);

    connect(fFilter, &QLineEdit::textChanged, this, &TileBar::FilterChanged);
    connect(fOrder, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TileBar::OrderChanged);
    connect(fScale, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { emit ActualSizeChanged(index == 1); });
    // Back from steps to pixels: 6 becomes 96.
    connect(fSide, &QSlider::valueChanged, this, [this](int value) { emit SideChanged(value * side_step); });
}
