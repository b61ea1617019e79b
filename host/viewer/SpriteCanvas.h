// SPDX-License-Identifier: MIT
// One sprite shown large: each pixel a block of whole screen pixels, at
// the pixels' true shape, transparency over a checkerboard. Sizes are
// worked out in 64 bits: a picture too large to show at a zoom says so
// rather than overflow.
#ifndef HOST_VIEWER_SPRITE_CANVAS_H
#define HOST_VIEWER_SPRITE_CANVAS_H

#include <QImage>
#include <QString>
#include <QWidget>

#include <utility>

#include "pixel_shape.h"

class SpriteCanvas : public QWidget {
    Q_OBJECT

  public:
    static constexpr int max_zoom = 64;
    // What shows through where the mask hides the sprite.
    enum class Backdrop { Checkerboard, Colour };

    explicit SpriteCanvas(QWidget* parent = nullptr);

    // Shows `image` (null: nothing) with pixels of `shape`, at zoom 1.
    void Show(const QImage& image, const pixel_shape& shape);
    // Shows, in place of a picture, why there is none: plain text.
    void ShowWords(const QString& words);
    // Whole factors from 1 to max_zoom, no further than the picture can be
    // shown; false when `zoom` was beyond that.
    bool SetZoom(int zoom);
    int Zoom() const { return fZoom; }
    // The largest zoom at which the picture fits `area`, at least 1.
    int ZoomToFit(const QSize& area) const;
    const QImage& Image() const { return fImage; }
    void SetBackdrop(Backdrop backdrop, const QColor& colour);
    Backdrop CurrentBackdrop() const { return fBackdrop; }
    // The checkerboard's two colours, lighter ones on a light desktop.
    std::pair<QColor, QColor> CheckerColours() const;
    // Screen pixels one sprite pixel takes across and down.
    QSize PixelSize() const;
    // The picture cannot be shown even at zoom 1: it would be wider or
    // taller than a widget can be.
    bool TooLarge() const { return fTooLarge; }
    // What shows in place of a picture; empty when a picture shows.
    QString Words() const;

    QSize sizeHint() const override;

  signals:
    // The pixel under the pointer, or none (x < 0) once it leaves.
    void Pointed(int x, int y, QRgb colour);
    // Ctrl and the wheel: +1 closer, -1 further.
    void ZoomStep(int steps);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void Resize();

    QImage fImage;
    pixel_shape fShape;
    QString fWords;
    Backdrop fBackdrop = Backdrop::Checkerboard;
    QColor fBackdropColour;
    int fZoom = 1;
    bool fTooLarge = false;
};

// What the window says of a picture too large to show at a zoom.
QString too_large_to_show();

#endif
