// SPDX-License-Identifier: MIT
#include "SpriteCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

#include "shown_size.h"

namespace {

constexpr int checker = 8; // screen pixels a checkerboard square
const QColor checker_light(204, 204, 204);
const QColor checker_dark(153, 153, 153);
// Why a sprite shows no picture: a box of text this wide at most.
constexpr int words_width = 360;
// On all four sides of the words, in sizeHint() and paintEvent() alike; the two must agree or the
// text is cut off.
constexpr int words_margin = 12;
// On a dark desktop, so that the board does not glare.
const QColor dark_checker_light(85, 85, 85);
const QColor dark_checker_dark(60, 60, 60);

} // namespace

QString too_large_to_show()
{
    return QObject::tr("too large to show at this zoom");
}

SpriteCanvas::SpriteCanvas(QWidget* parent) : QWidget(parent)
{
    // Without tracking, move events come only while a button is held, and Pointed would not follow
    // the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

// Replaces whatever was shown, words included. Resize() comes last because sizeHint() reads all
// the fields set here.
void SpriteCanvas::Show(const QImage& image, const pixel_shape& shape)
{
    fImage = image;
    fShape = shape;
    fWords.clear();
    fZoom = 1;
    QSize size;
    // Tested at zoom 1, the smallest there is: what fails here fits at no zoom. A null image is
    // never too large.
    fTooLarge =
        !fImage.isNull() && !shown_size(uint32(fImage.width()), uint32(fImage.height()), fShape, 1, &size);
    Resize();
}

bool SpriteCanvas::SetZoom(int zoom)
{
    // Raised to at least 1 so that fZoom never becomes 0, even for a picture that cannot be shown
    // at all.
    const int most =
        fImage.isNull()
            ? max_zoom
            : int(std::max<uint32>(1, largest_zoom(uint32(fImage.width()), uint32(fImage.height()), fShape,
                                                   uint32(max_zoom))));
    // Cut to 1..max_zoom first, so the result tells only whether the picture itself set the limit.
    // If 10 is the most it can bear, SetZoom(16) sets 10 and returns false; if it can bear 64,
    // SetZoom(100) sets 64 and returns true.
    const int wanted = std::clamp(zoom, 1, max_zoom);
    zoom = std::min(wanted, most);
    if (zoom != fZoom) {
        fZoom = zoom;
        Resize();
    }
    return zoom == wanted;
}

// To be called after each change to the image, words or zoom. update() is needed as well, because
// a new picture of the same size changes no geometry.
void SpriteCanvas::Resize()
{
    resize(sizeHint());
    updateGeometry();
    update();
}

// paintEvent() and mouseMoveEvent() divide by both sides, so neither factor of the shape may be 0.
QSize SpriteCanvas::PixelSize() const
{
    // At most 64 times a factor of 13 bits: well inside an int.
    return QSize(int(std::min<uint64>(uint64(fZoom) * fShape.x_factor, max_shown_side)),
                 int(std::min<uint64>(uint64(fZoom) * fShape.y_factor, max_shown_side)));
}

int SpriteCanvas::ZoomToFit(const QSize& area) const
{
    if (fImage.isNull()) return 1;
    return int(zoom_to_fit(uint32(fImage.width()), uint32(fImage.height()), fShape, area, uint32(max_zoom)));
}

// Being too large comes first: the image is not null then, yet must not be drawn. sizeHint() and
// paintEvent() both ask here, so size and content agree.
QString SpriteCanvas::Words() const
{
    if (fTooLarge) return too_large_to_show();
    return fImage.isNull() ? fWords : QString();
}

void SpriteCanvas::ShowWords(const QString& words)
{
    // Show() clears the words, so they are set after it, and the size is worked out again with
    // them.
    Show(QImage(), pixel_shape{});
    fWords = words;
    Resize();
}

QSize SpriteCanvas::sizeHint() const
{
    const QString words = Words();
    // Wrapped at 360 pixels, with height to spare. Words that take 100 by 20 make a widget of 124
    // by 44.
    if (!words.isEmpty())
        return fontMetrics().boundingRect(QRect(0, 0, words_width, 1 << 16), Qt::TextWordWrap, words).size() +
               QSize(2 * words_margin, 2 * words_margin);
    if (fImage.isNull()) return QSize(0, 0);
    QSize size;
    // Too large: the words say so.
    if (!shown_size(uint32(fImage.width()), uint32(fImage.height()), fShape, uint32(fZoom), &size)) return {};
    return size;
}

void SpriteCanvas::SetBackdrop(Backdrop backdrop, const QColor& colour)
{
    fBackdrop = backdrop;
    fBackdropColour = colour;
    update();
}

std::pair<QColor, QColor> SpriteCanvas::CheckerColours() const
{
    // Judged by the window's background, so it follows a change of theme at the next paint.
    if (palette().color(QPalette::Window).lightness() < 128) return {dark_checker_light, dark_checker_dark};
    return {checker_light, checker_dark};
}

void SpriteCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    const QString words = Words();
    if (!words.isEmpty()) {
        painter.fillRect(area, palette().window());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(words_margin, words_margin, -words_margin, -words_margin),
                         Qt::AlignCenter | Qt::TextWordWrap, words);
        return;
    }
    if (fBackdrop == Backdrop::Colour) {
        painter.fillRect(area, fBackdropColour);
    } else {
        const auto [light, dark] = CheckerColours();
        // Starts at a multiple of 8 at or before the area, 16 for a left edge of 21, so the
        // squares stay in place whichever part is repainted. At x 16 and y 8 the sum 2 + 1 is odd:
        // dark.
        for (int y = area.top() / checker * checker; y <= area.bottom(); y += checker)
            for (int x = area.left() / checker * checker; x <= area.right(); x += checker)
                painter.fillRect(x, y, checker, checker, ((x / checker + y / checker) % 2) ? dark : light);
    }
    if (fImage.isNull()) return;
    // Whole blocks, never blurred; only the pixels the area shows, so that
    // a picture of millions of screen pixels costs what is on screen.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QSize pixel = PixelSize();
    // From the first to the last sprite pixel the area touches. With blocks 4 wide and an area
    // from 10 to 29, pixels 2 to 7 are drawn, from x 8 and 24 wide.
    const int left = std::max(0, area.left() / pixel.width()), top = std::max(0, area.top() / pixel.height());
    const int right = std::min(fImage.width() - 1, area.right() / pixel.width());
    const int bottom = std::min(fImage.height() - 1, area.bottom() / pixel.height());
    // The area lies wholly beside the picture.
    if (right < left || bottom < top) return;
    const QRect source(left, top, right - left + 1, bottom - top + 1);
    const QRect target(left * pixel.width(), top * pixel.height(), source.width() * pixel.width(),
                       source.height() * pixel.height());
    painter.drawImage(target, fImage, source);
}

void SpriteCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QSize pixel = PixelSize();
    const int x = event->pos().x() / pixel.width(), y = event->pos().y() / pixel.height();
    // Negative positions, which come while a button is held and the pointer is dragged outside,
    // are tested by themselves: -3 / 4 is 0 and would pass for the first pixel.
    if (fImage.isNull() || fTooLarge || event->pos().x() < 0 || event->pos().y() < 0 || x >= fImage.width() ||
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
        // Left to the parent, so that a plain wheel can scroll.
        event->ignore();
        return;
    }
    const int delta = event->angleDelta().y();
    // Only the direction counts, one step an event however far the wheel turned; a purely sideways
    // turn gives no step.
    if (delta != 0) emit ZoomStep(delta > 0 ? 1 : -1);
    event->accept();
}
