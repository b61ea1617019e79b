// SPDX-License-Identifier: MIT
// The sprite-file window: every sprite of one file as a tile, the chosen
// one large, export as PNG; and the file edited: images added, sprites
// renamed, deleted and reordered, the last change undone, saved whole.
#ifndef HOST_VIEWER_VIEWER_WINDOW_H
#define HOST_VIEWER_VIEWER_WINDOW_H

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "ImageAdding.h"
#include "addon.h"
#include "file_stamp.h"
#include "sprite_area.h"

class ExportRun;
class InfoPanel;
class QDockWidget;
class QLabel;
class QListView;
class QMenu;
class QMimeData;
class QTemporaryDir;
class TileBar;
class TileDelegate;
class TileFilter;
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

    // Changes to the file, each undone by Undo; each answers why it could
    // not be made, or nothing. Images (PNG by the host library, others as
    // Qt reads them) become sprites in the smallest exact form, named
    // after their files; one of a taken name replaces that sprite. They
    // are made off the interface thread, each judged from its stated size
    // before it is decoded: AddImages and AddImage answer only why they
    // could not start, and the change follows once all are made (or
    // AddProblem says why not).
    QString AddImages(const QStringList& paths);
    QString AddImage(const QImage& image, const QString& name);
    // Images are being made into sprites.
    bool Adding() const;
    // Why the last images could not be added; empty when they were.
    const QString& AddProblem() const { return fAddProblem; }
    // Called on the worker before each image is read, holding it there
    // until it returns: for tests that hold the work still.
    void SetAddingGate(std::function<void()> gate) { fAddingGate = std::move(gate); }
    QString RenameSprite(int row, const QString& name);
    QString DeleteSprites(std::vector<int> rows);
    // Moves `rows` to stand before row `to` (the count for the end).
    QString MoveSprites(std::vector<int> rows, int to);
    bool Undo();
    // Writes the file whole or not at all, keeping the mode, owner and
    // group of one it replaces; it is then the window's file. Refuses a
    // file its user may not write to, and the window's own file when
    // another program changed it since it was read.
    QString SaveTo(const QString& path);
    // Whether the window's file changed on disk since it was read or saved.
    bool ChangedOnDisk() const;
    // Reads the window's file again, its changes here dropped.
    void Reload();
    bool Modified() const { return isWindowModified(); }
    // What the status bar says of the pixel under the pointer.
    QString PixelText() const;

    // The tiles' bar, their order and filter, and how they are drawn.
    TileBar* Bar() const { return fBar; }
    TileFilter* Filter() const { return fFilter; }
    TileDelegate* Delegate() const { return fDelegate; }
    InfoPanel* Info() const { return fInfo; }
    // The sheet's row of the chosen sprite, -1 for none; choosing one.
    int ChosenRow() const;
    void ChooseRow(int row);
    // The sheet's rows of the chosen tiles, in the file's order.
    std::vector<int> ChosenRows() const;
    // The large view's zoom as the status bar tells it ("2:1").
    QString ZoomText() const;
    // What the status bar says of the file: its sprites and its size.
    QString FileText() const;
    // The chosen sprite's menu, as the right button and the Menu key open it.
    QMenu* SpriteMenu() const { return fSpriteMenu; }
    void CopyImage();
    void CopyName();
    // What a drag of these sprites carries: each written as a PNG file,
    // named as an export names it, into a folder of the window's own.
    QMimeData* DragData(const QList<int>& rows);
    // A remembered window size, kept within the screen it opens on.
    static QSize ClampedSize(const QSize& wanted, const QRect& screen);
    // The large view shows the pixels the mask hides, or hides them again.
    void SetMaskOff(bool off);
    bool MaskOff() const { return fMaskOff; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildMenus();
    void ShowChosen(bool fit = true);
    // The chosen sprite once the large view has it whole.
    void ShowLarge(bool fit);
    void Zoom(int steps);
    void Fit();
    void ChooseAndOpen();
    void ChooseAndExport(bool all);
    void ShowMessage(const QString& text);
    // Writes these sprites into `folder`; answers the failures' messages
    // and, in `written`, the files written.
    QStringList ExportRows(const std::vector<size_t>& rows, const QString& folder, QStringList* written);
    void ExportChosen();
    void BuildSpriteActions(QMenu* menu);
    void ShowInfo();
    void UpdateFileText();
    void UpdateSharedZoom();
    void ShowContextMenu(const QPoint& at);
    QString Folder() const;
    void Attach(SpriteSheet* sheet);
    // Why the file cannot be changed; empty when it can.
    QString Unchangeable() const;
    void Change(sprite_area next, int current);
    void Reshow(int current);
    void ShowTitle();
    void Paste();
    // Starts making `images` into sprites; why it cannot, or nothing.
    QString StartAdding(std::vector<image_to_add> images);
    void Added();
    void AskRename();
    void Save();
    void SaveAs();
    void Report(const QString& problem);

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
    QPointer<ImageAdding> fAdding;
    std::function<void()> fAddingGate;
    QString fAddProblem;
    TileBar* fBar = nullptr;
    TileFilter* fFilter = nullptr;
    TileDelegate* fDelegate = nullptr;
    InfoPanel* fInfo = nullptr;
    QDockWidget* fInfoDock = nullptr;
    QLabel* fZoomLabel = nullptr;
    QLabel* fFileLabel = nullptr;
    QMenu* fSpriteMenu = nullptr;
    bool fActualSize = false;
    bool fMaskOff = false;
    // Whether the large view, once it arrives, is fitted to the window.
    bool fFitLarge = true;
    // The chosen sprite decoded without its mask, while the mask is off.
    int fUnmaskedRow = -1;
    QImage fUnmasked;
    bool fSplit = false; // the tiles and the large view given half each
    // Where dragged tiles are written, made on the first drag.
    std::unique_ptr<QTemporaryDir> fDragDir;
    // The file as it is being edited, once its sprites are known; and as
    // it was before the last change.
    sprite_area fArea;
    sprite_area fBefore;
    bool fEditable = false;
    bool fCanUndo = false;
    bool fBeforeModified = false; // whether the file as before differs from the saved one
    QString fPath;                // empty for a file not yet saved
    // The file as it was read or last saved, to know a change on disk by;
    // none before it is known.
    file_stamp fStamp;
    bool fHasStamp = false;
    int fWanted = -1; // the tile to choose once the sheet shows the change
};

#endif
