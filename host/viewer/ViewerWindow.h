// SPDX-License-Identifier: MIT
// The sprite-file window: every sprite of one file as a tile, the chosen
// one large, export as PNG; and the file edited: images added, sprites
// renamed, deleted and reordered, changes undone and redone, saved whole.
// The window is the shell that holds its parts together: the document
// (the file and its changes), the tile browser, the large view and the
// actions of its menus.
#ifndef HOST_VIEWER_VIEWER_WINDOW_H
#define HOST_VIEWER_VIEWER_WINDOW_H

#include <QImage>
#include <QMainWindow>
#include <QSettings>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "LargeView.h"
#include "SpriteDocument.h"
#include "TileBrowser.h"
#include "WindowActions.h"
#include "WindowStatus.h"
#include "addon.h"

class ExportRun;
class InfoPanel;
class QDockWidget;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QMimeData;
class QStackedWidget;
class SpriteCanvas;
class SpriteSheet;
class TileBar;
class TileDelegate;
class TileFilter;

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
    ExportRun* ExportTo(const QString& folder, bool all) { return fActions->ExportTo(folder, all); }

    SpriteSheet* Sheet() const { return fSheet; }
    QListView* Tiles() const { return fBrowser->Tiles(); }
    SpriteCanvas* Canvas() const { return fLarge->Canvas(); }
    SpriteDocument* Document() const { return fDocument; }
    LargeView* Large() const { return fLarge; }
    WindowStatus* Status() const { return fStatus; }
    // The message shown in place of the tiles, empty when there is none.
    QString Message() const;

    // Changes to the file, each undone by Undo and made again by Redo;
    // each answers why it could not be made, or nothing. Images (PNG by
    // the host library, others as Qt reads them) become sprites in the
    // form most of the file's sprites take (SpriteDocument's
    // MatchingMode), else the smallest exact one, named after their
    // files; one of a taken name replaces that sprite. They
    // are made off the interface thread, each judged from its stated size
    // before it is decoded: AddImages and AddImage answer only why they
    // could not start, and the change follows once all are made (or
    // AddProblem says why not).
    QString AddImages(const QStringList& paths) { return fDocument->AddImages(paths); }
    QString AddImage(const QImage& image, const QString& name) { return fDocument->AddImage(image, name); }
    // Images are being made into sprites.
    bool Adding() const { return fDocument->Adding(); }
    // Why the last images could not be added; empty when they were.
    const QString& AddProblem() const { return fDocument->AddProblem(); }
    // Called on the worker before each image is read, holding it there
    // until it returns: for tests that hold the work still.
    void SetAddingGate(std::function<void()> gate) { fDocument->SetAddingGate(std::move(gate)); }
    QString RenameSprite(int row, const QString& name) { return fDocument->RenameSprite(row, name); }
    QString DeleteSprites(std::vector<int> rows) { return fDocument->DeleteSprites(std::move(rows)); }
    // Moves `rows` to stand before row `to` (the count for the end).
    QString MoveSprites(std::vector<int> rows, int to) { return fDocument->MoveSprites(std::move(rows), to); }
    bool Undo() { return fDocument->Undo(); }
    bool Redo() { return fDocument->Redo(); }
    // Opens the chosen tile's name for renaming in place; the editor open
    // on it (null for none), Enter renaming and Escape leaving it.
    void StartRename() { fBrowser->StartRename(); }
    QLineEdit* NameEditor() const { return fBrowser->NameEditor(); }
    // Writes the file whole or not at all, keeping the mode, owner and
    // group of one it replaces; it is then the window's file. Refuses a
    // file its user may not write to, and the window's own file when
    // another program changed it since it was read.
    QString SaveTo(const QString& path) { return fDocument->SaveTo(path); }
    // Whether the window's file changed on disk since it was read or saved.
    bool ChangedOnDisk() const { return fDocument->ChangedOnDisk(); }
    // Reads the window's file again, its changes here dropped.
    void Reload();
    bool Modified() const { return isWindowModified(); }
    // What the status bar says of the pixel under the pointer.
    QString PixelText() const { return fStatus->PixelText(); }

    // The tiles' bar, their order and filter, and how they are drawn.
    TileBar* Bar() const { return fBrowser->Bar(); }
    TileFilter* Filter() const { return fBrowser->Filter(); }
    TileDelegate* Delegate() const { return fBrowser->Delegate(); }
    InfoPanel* Info() const { return fInfo; }
    // The sheet's row of the chosen sprite, -1 for none; choosing one.
    int ChosenRow() const { return fBrowser->ChosenRow(); }
    void ChooseRow(int row) { fBrowser->ChooseRow(row); }
    // The sheet's rows of the chosen tiles, in the file's order.
    std::vector<int> ChosenRows() const { return fBrowser->ChosenRows(); }
    // The large view's zoom as the status bar tells it ("2:1").
    QString ZoomText() const { return fStatus->ZoomText(); }
    // What the status bar says of the file: its sprites and its size.
    QString FileText() const { return fStatus->FileText(); }
    // The chosen sprite's menu, as the right button and the Menu key open it.
    QMenu* SpriteMenu() const { return fActions->SpriteMenu(); }
    void CopyImage() { fActions->CopyImage(); }
    void CopyName() { fActions->CopyName(); }
    // What a drag of these sprites carries: each written as a PNG file,
    // named as an export names it, into a folder of the window's own.
    QMimeData* DragData(const QList<int>& rows) { return fBrowser->DragData(rows); }
    // A remembered window size, kept within the screen it opens on.
    static QSize ClampedSize(const QSize& wanted, const QRect& screen);
    // The size a window takes on `screen` (its available part) without a
    // remembered one, for `count` sprites in tiles of `tile` (invalid for
    // the usual): a good part of the screen, more for more sprites.
    static QSize FirstSize(const QRect& screen, int count, const QSize& tile);
    // Where the window keeps what it remembers between runs.
    static QSettings Settings();
    // The large view shows the pixels the mask hides, or hides them again.
    void SetMaskOff(bool off) { fLarge->SetMaskOff(off, ChosenRow()); }
    bool MaskOff() const { return fLarge->MaskOff(); }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void Attach(SpriteSheet* sheet);
    void Listed();
    // The document changed: the sheet shows its bytes.
    void ShowChange(std::shared_ptr<const std::vector<unsigned char>> bytes, int current);
    void ShowChosen(bool fit = true);
    void ShowInfo(int row);
    void ShowMessage(const QString& text);
    // The file's name, "Untitled" before it is saved.
    QString FileName() const;
    void ShowTitle();
    void UpdateFileText();
    // The available part of the screen the window is on, or opens on.
    QRect Screen() const;
    // Once the first file is listed, sized for its sprites, unless the
    // user gave it a size.
    void FitToSprites();

    const AddOn& fTranslator;
    SpriteDocument* fDocument = nullptr;
    SpriteSheet* fSheet = nullptr;
    TileBrowser* fBrowser = nullptr;
    LargeView* fLarge = nullptr;
    WindowActions* fActions = nullptr;
    QStackedWidget* fStack = nullptr;
    QLabel* fMessage = nullptr;
    WindowStatus* fStatus = nullptr;
    InfoPanel* fInfo = nullptr;
    QDockWidget* fInfoDock = nullptr;
    bool fSplit = false; // the tiles and the large view given half each
    int fWanted = -1;    // the tile to choose once the sheet shows the change
    // A size the user gave, now or in an earlier run: kept, not made for
    // the sprites, and remembered.
    bool fSizeKept = false;
    bool fSized = false; // made for the sprites of the first file
    QSize fAsked;        // the size the window last gave itself
};

#endif
