// SPDX-License-Identifier: MIT
// The sprite-file window: every sprite of one file as a tile, the chosen
// one large, and export as PNG.
#ifndef HOST_VIEWER_VIEWER_WINDOW_H
#define HOST_VIEWER_VIEWER_WINDOW_H

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include "addon.h"

class ExportRun;
class QLabel;
class QListView;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class SpriteCanvas;
class SpriteSheet;

class ViewerWindow : public QMainWindow {
    Q_OBJECT

  public:
    // `translator` decodes in full colour and outlives every window.
    explicit ViewerWindow(const AddOn& translator, QWidget* parent = nullptr);
    ~ViewerWindow() override;

    // Shows `path` here when this window shows nothing yet, else in a new
    // window; answers the window that shows it.
    ViewerWindow* Open(const QString& path);
    // Starts writing the chosen sprites (or all) into `folder` as convert
    // --all names them; null while another export runs.
    ExportRun* ExportTo(const QString& folder, bool all);

    SpriteSheet* Sheet() const { return fSheet; }
    QListView* Tiles() const { return fTiles; }
    SpriteCanvas* Canvas() const { return fCanvas; }
    // The message shown in place of the tiles, empty when there is none.
    QString Message() const;
    // What the status bar says of the pixel under the pointer.
    QString PixelText() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildMenus();
    void ShowChosen();
    void Zoom(int steps);
    void Fit();
    void ChooseAndOpen();
    void ChooseAndExport(bool all);
    void ShowMessage(const QString& text);

    const AddOn& fTranslator;
    SpriteSheet* fSheet = nullptr;
    QStackedWidget* fStack = nullptr;
    QLabel* fMessage = nullptr;
    QListView* fTiles = nullptr;
    QScrollArea* fScroll = nullptr;
    SpriteCanvas* fCanvas = nullptr;
    QLabel* fPixel = nullptr;
    QProgressBar* fProgress = nullptr;
    QPointer<ExportRun> fExport;
};

#endif
