// SPDX-License-Identifier: MIT
// The chosen sprite shown large: decoded whole when it is chosen, zoomed
// in whole steps or fitted to the view, its mask on or off, the pixel
// under the pointer told; a refused sprite shows why in its place.
#ifndef HOST_VIEWER_LARGE_VIEW_H
#define HOST_VIEWER_LARGE_VIEW_H

#include <QImage>
#include <QScrollArea>
#include <QString>

#include "addon.h"

class SpriteCanvas;
class SpriteSheet;

class LargeView : public QScrollArea {
    Q_OBJECT

  public:
    // `translator` decodes a sprite without its mask and outlives the view.
    explicit LargeView(const AddOn& translator, QWidget* parent = nullptr);

    SpriteCanvas* Canvas() const { return fCanvas; }
    // The sheet whose sprites it shows.
    void SetSheet(SpriteSheet* sheet) { fSheet = sheet; }
    // Shows row `row` of the sheet, fitted when `fit`: at once when the
    // sheet has it whole, else once it arrives (Arrived).
    void ShowRow(int row, bool fit = true);
    // No sprite is chosen: `why` in place of one (nothing when empty),
    // and Showing(-1).
    void ShowNone(const QString& why);
    // The sheet decoded `row` whole: shown as ShowRow asked.
    void Arrived(int row);
    // The sheet's rows are another file's: a picture kept by its row may
    // be another sprite's.
    void Forget();
    // `steps` zoom steps closer (+1) or further (-1); fitted to the view.
    void Zoom(int steps);
    void Fit();
    // Shows `row` with the pixels its mask hides, or hides them again, at
    // the same zoom.
    void SetMaskOff(bool off, int row);
    bool MaskOff() const { return fMaskOff; }

  signals:
    // The sheet's row it is about to show, and again once it arrives
    // whole: what it says of the sprite may have changed; -1 for none.
    void Showing(int row);
    // The zoom as the status bar tells it ("2:1").
    void ZoomChanged(const QString& ratio);
    // What the status bar says of the pixel under the pointer; empty
    // once it leaves.
    void Pointed(const QString& text);
    // Words for the status bar, for `timeout` milliseconds.
    void Said(const QString& text, int timeout);

  private:
    // `row` once the sheet has it whole.
    void ShowLarge(int row, bool fit);

    const AddOn& fTranslator;
    SpriteSheet* fSheet = nullptr;
    SpriteCanvas* fCanvas = nullptr;
    bool fMaskOff = false;
    // Whether the large view, once it arrives, is fitted to the window.
    bool fFitLarge = true;
    // The chosen sprite decoded without its mask, while the mask is off.
    int fUnmaskedRow = -1;
    QImage fUnmasked;
};

#endif
