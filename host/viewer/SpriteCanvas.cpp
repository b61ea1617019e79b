// SPDX-License-Identifier: MIT
#include "SpriteCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int checker = 8; // screen pixels a checkerboard square
const QColor checker_light(204, 204, 204);
const QColor checker_dark(153, 153, 153);
// Why a sprite shows no picture: a box of text this wide at most.
constexpr int words_width = 360;
constexpr int words_margin = 12;
// On a dark desktop, so that the board does not glare.
const QColor dark_checker_light(85, 85, 85);
const QColor dark_checker_dark(60, 60, 60);

} // namespace

SpriteCanvas::SpriteCanvas(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void SpriteCanvas::Show(const QImage& image, const pixel_shape& shape)
{
    fImage = image;
    fShape = shape;
    fZoom = 1;
    fWords.clear();
    resize(sizeHint());
    updateGeometry();
    update();
}

void SpriteCanvas::SetZoom(int zoom)
{
    zoom = std::clamp(zoom, 1, max_zoom);
    if (zoom == fZoom) return;
    fZoom = zoom;
    resize(sizeHint());
    updateGeometry();
    update();
}

QSize SpriteCanvas::PixelSize() const
{
    return QSize(fZoom * int(fShape.x_factor), fZoom * int(fShape.y_factor));
}

int SpriteCanvas::ZoomToFit(const QSize& area) const
{
    if (fImage.isNull()) return 1;
    const int across = area.width() / std::max(1, fImage.width() * int(fShape.x_factor));
    const int down = area.height() / std::max(1, fImage.height() * int(fShape.y_factor));
    return std::clamp(std::min(across, down), 1, max_zoom);
}

void SpriteCanvas::ShowWords(const QString& words)
{
    Show(QImage(), pixel_shape{});
    fWords = words;
    resize(sizeHint());
    updateGeometry();
    update();
}

QSize SpriteCanvas::sizeHint() const
{
    if (!fWords.isEmpty())
        return fontMetrics()
                   .boundingRect(QRect(0, 0, words_width, 1 << 16), Qt::TextWordWrap, fWords)
                   .size() +
               QSize(2 * words_margin, 2 * words_margin);
    if (fImage.isNull()) return QSize(0, 0);
    const QSize pixel = PixelSize();
    return QSize(fImage.width() * pixel.width(), fImage.height() * pixel.height());
}

void SpriteCanvas::SetBackdrop(Backdrop backdrop, const QColor& colour)
{
    fBackdrop = backdrop;
    fBackdropColour = colour;
    update();
}

std::pair<QColor, QColor> SpriteCanvas::CheckerColours() const
{
    if (palette().color(QPalette::Window).lightness() < 128) return {dark_checker_light, dark_checker_dark};
    return {checker_light, checker_dark};
}

void SpriteCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    if (!fWords.isEmpty()) {
        painter.fillRect(area, palette().window());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(words_margin, words_margin, -words_margin, -words_margin),
                         Qt::AlignCenter | Qt::TextWordWrap, fWords);
        return;
    }
    if (fBackdrop == Backdrop::Colour) {
        painter.fillRect(area, fBackdropColour);
    } else {
        const auto [light, dark] = CheckerColours();
        for (int y = area.top() / checker * checker; y <= area.bottom(); y += checker)
            for (int x = area.left() / checker * checker; x <= area.right(); x += checker)
                painter.fillRect(x, y, checker, checker, ((x / checker + y / checker) % 2) ? dark : light);
    }
    if (fImage.isNull()) return;
    // Whole blocks, never blurred.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(QPoint(0, 0), sizeHint()), fImage);
}

void SpriteCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QSize pixel = PixelSize();
    const int x = event->pos().x() / pixel.width(), y = event->pos().y() / pixel.height();
    if (fImage.isNull() || event->pos().x() < 0 || event->pos().y() < 0 || x >= fImage.width() ||
        y >= fImage.height()) {
        emit Pointed(-1, -1, 0);
        return;
    }
    emit Pointed(x, y, fImage.pixel(x, y));
}

void SpriteCanvas::leaveEvent(QEvent*)
{
    emit Pointed(-1, -1, 0);
}

void SpriteCanvas::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    const int delta = event->angleDelta().y();
    if (delta != 0) emit ZoomStep(delta > 0 ? 1 : -1);
    event->accept();
}
