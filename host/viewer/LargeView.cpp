// SPDX-License-Identifier: MIT
#include "LargeView.h"

#include "SpriteCanvas.h"
#include "SpriteSheet.h"
#include "Unmasked.h"
#include "ZoomSteps.h"

// Shows one sprite of the sheet at a time on a canvas in a scroll area. ShowRow draws a sprite the
// sheet already holds whole, or asks for it and shows words meanwhile; Arrived then draws it, with
// the fit ShowRow was given. Both end in ShowLarge, which ignores a row the sheet does not hold.
// The sheet must be set before a row is shown, and Forget called when the rows come to mean other
// sprites, as the unmasked picture is kept by row number.
LargeView::LargeView(const AddOn& translator, QWidget* parent) : QScrollArea(parent), fTranslator(translator)
{
    fCanvas = new SpriteCanvas;
    setWidget(fCanvas);
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    connect(fCanvas, &SpriteCanvas::Pointed, this, [this](int x, int y, QRgb c) {
        // A negative x stands for no pixel under the pointer.
        if (x < 0) {
            emit Pointed({});
            return;
        }
        // Colours in two hex digits each, alpha in decimal: "3, 5: #ff0000, alpha 255".
        emit Pointed(QString("%1, %2: #%3%4%5, alpha %6")
                         .arg(x)
                         .arg(y)
                         .arg(qRed(c), 2, 16, QChar('0'))
                         .arg(qGreen(c), 2, 16, QChar('0'))
                         .arg(qBlue(c), 2, 16, QChar('0'))
                         .arg(qAlpha(c)));
    });
    connect(fCanvas, &SpriteCanvas::ZoomStep, this, &LargeView::Zoom);
}

void LargeView::ShowRow(int row, bool fit)
{
    if (row < 0) return;
    emit Showing(row);
    if (row == fSheet->LargeRow()) {
        ShowLarge(row, fit);
        return;
    }
    // Decoded whole only now, the one shown before dropped.
    fFitLarge = fit;
    fCanvas->ShowWords(tr("decoding..."));
    fSheet->RequestLarge(size_t(row));
}

void LargeView::ShowNone(const QString& why)
{
    emit Showing(-1);
    if (why.isEmpty())
        fCanvas->Show(QImage(), {});
    else
        fCanvas->ShowWords(why);
}

void LargeView::Arrived(int row)
{
    ShowLarge(row, fFitLarge);
}

void LargeView::ShowLarge(int row, bool fit)
{
    if (row < 0 || row != fSheet->LargeRow()) return;
    emit Showing(row);
    const decoded_large& large = fSheet->Large();
    // A refused sprite shows why, whole, in place of its picture.
    if (large.image.isNull() && !large.refusal.isEmpty()) {
        if (fCanvas->Words() != large.refusal) fCanvas->ShowWords(large.refusal);
        return;
    }
    QImage image = large.image;
    // Decoded again without the mask only while it is asked for, and only
    // for the one sprite shown, within the large view's part of the budget.
    if (fMaskOff && large.extent.masked && !image.isNull() && fSheet->Source() != nullptr) {
        if (row != fUnmaskedRow) {
            fUnmasked = unmasked_image(fTranslator, *fSheet->Source(), fSheet->Entry(size_t(row)),
                                       fSheet->LargeRoomLeft());
            // Kept even when the decoding gave no image: it is not tried again at each showing,
            // and the masked picture stands in.
            fUnmaskedRow = row;
        }
        if (!fUnmasked.isNull()) image = fUnmasked;
    }
    // The same picture is left as it is, zoom included, even when `fit` is asked. Null images
    // share one key, so they are let through to be shown.
    if (image.cacheKey() == fCanvas->Image().cacheKey() && !image.isNull()) return;
    fCanvas->Show(image, large.extent.shape);
    if (fit) Fit();
}

void LargeView::Forget()
{
    fUnmaskedRow = -1;
    fUnmasked = QImage();
}

void LargeView::Zoom(int steps)
{
    // Only the sign of `steps` counts: a call moves one step. A zoom the canvas refuses is told
    // only on the way in.
    if (!fCanvas->SetZoom(steps > 0 ? zoom_in(fCanvas->Zoom(), SpriteCanvas::max_zoom)
                                    : zoom_out(fCanvas->Zoom())) &&
        steps > 0)
        emit Said(too_large_to_show(), 5000);
    emit ZoomChanged(zoom_ratio(fCanvas->Zoom()));
}

void LargeView::Fit()
{
    // The viewport is the room inside the frame and scroll bars.
    fCanvas->SetZoom(fCanvas->ZoomToFit(viewport()->size()));
    emit ZoomChanged(zoom_ratio(fCanvas->Zoom()));
}

void LargeView::SetMaskOff(bool off, int row)
{
    if (off == fMaskOff) return;
    fMaskOff = off;
    // The same sprite at the same zoom, its mask on or off.
    const int zoom = fCanvas->Zoom();
    Forget();
    ShowRow(row, false);
    // Last, as showing the sprite may change the zoom read above.
    fCanvas->SetZoom(zoom);
}
