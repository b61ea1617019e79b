// SPDX-License-Identifier: MIT
// The window's tiles: every sprite of the sheet as a tile under the bar
// that filters, orders and sizes them; typing on them filters, the right
// button and the Menu key open the chosen sprite's menu, a name is
// renamed in place on its tile, and a drag carries them out as PNG files
// or, among themselves, reorders the file.
#ifndef HOST_VIEWER_TILE_BROWSER_H
#define HOST_VIEWER_TILE_BROWSER_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "TileView.h"
#include "addon.h"

class QLineEdit;
class QListView;
class QMenu;
class QMimeData;
class QTemporaryDir;
class SpriteSheet;
class TileBar;
class TileDelegate;
class TileFilter;

class TileBrowser : public QWidget {
    Q_OBJECT

  public:
    // `translator` writes what a drag carries and outlives the browser.
    explicit TileBrowser(const AddOn& translator, QWidget* parent = nullptr);
    ~TileBrowser() override;

    QListView* Tiles() const { return fTiles; }
    TileBar* Bar() const { return fBar; }
    TileFilter* Filter() const { return fFilter; }
    TileDelegate* Delegate() const { return fDelegate; }
    // The sheet whose sprites the tiles are.
    void SetSheet(SpriteSheet* sheet);
    // The chosen sprite's menu, for the right button and the Menu key.
    void SetMenu(QMenu* menu) { fMenu = menu; }
    // Renames sprite `row` of the sheet: why it could not, or nothing.
    using Rename = std::function<QString(int row, const QString& name)>;
    void SetRename(Rename rename) { fRename = std::move(rename); }
    // Opens the chosen tile's name for renaming in place; the editor open
    // on it, null for none.
    void StartRename();
    QLineEdit* NameEditor() const;
    // The tiles shown through the filter.
    int ShownCount() const;

    // The sheet's row of the chosen sprite, -1 for none; choosing one.
    int ChosenRow() const;
    void ChooseRow(int row);
    // The sheet's rows of the chosen tiles, in the file's order.
    std::vector<int> ChosenRows() const;
    // Once the sheet listed its sprites: the tile of row `wanted` chosen,
    // or the first when it is filtered out or none is wanted (-1); the
    // keys on the tiles.
    void ChooseListed(int wanted);
    // At actual size, the largest whole zoom at which every sprite fits.
    void UpdateSharedZoom();
    // What a drag of these sprites carries: each written as a PNG file,
    // named as an export names it, into a folder of the browser's own.
    QMimeData* DragData(const QList<int>& rows);

  signals:
    void ChosenChanged();
    // Enter or a double click on a tile.
    void Activated();
    // The filter changed what shows.
    void ShownChanged();
    // Words for the status bar, for `timeout` milliseconds.
    void Said(const QString& text, int timeout);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The filter's text changed: what shows and what is chosen follow.
    void ApplyFilter(const QString& text);
    void ShowMenu(const QPoint& at);
    // Writes these sprites into `folder`; answers the failures' messages
    // and, in `written`, the files written.
    QStringList ExportRows(const std::vector<size_t>& rows, const QString& folder, QStringList* written);

    const AddOn& fTranslator;
    SpriteSheet* fSheet = nullptr;
    // Whether the tiles share one zoom, to show the sprites at their sizes.
    bool fActualSize = false;
    TileView* fTiles = nullptr;
    TileBar* fBar = nullptr;
    TileFilter* fFilter = nullptr;
    TileDelegate* fDelegate = nullptr;
    // Where dragged tiles are written, made on the first drag.
    std::unique_ptr<QTemporaryDir> fDragDir;
    QMenu* fMenu = nullptr;
    Rename fRename;
};

#endif
