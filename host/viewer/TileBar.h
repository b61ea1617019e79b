// SPDX-License-Identifier: MIT
// The bar above the tiles: the name filter, the order, fit or actual
// size, and the tiles' size.
#ifndef HOST_VIEWER_TILE_BAR_H
#define HOST_VIEWER_TILE_BAR_H

#include <QWidget>

class QComboBox;
class QLineEdit;
class QSlider;

class TileBar : public QWidget {
    Q_OBJECT

  public:
    static constexpr int smallest_side = 32, largest_side = 256, side_step = 16;

    explicit TileBar(QWidget* parent = nullptr);

    // What fitted and actual-size tiles are, for the bar and the menus.
    static QString FitTip();
    static QString ActualSizeTip();

    QLineEdit* Filter() const { return fFilter; }
    QComboBox* Order() const { return fOrder; }
    QComboBox* Scale() const { return fScale; }
    QSlider* Side() const { return fSide; }

  signals:
    void FilterChanged(const QString& text);
    void OrderChanged(int order);    // a TileFilter::Order
    void ActualSizeChanged(bool on); // false: each sprite fits its tile
    void SideChanged(int side);      // screen pixels of a tile's picture

  private:
    QLineEdit* fFilter;
    QComboBox* fOrder;
    QComboBox* fScale;
    QSlider* fSide;
};

#endif
