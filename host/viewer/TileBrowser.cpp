// SPDX-License-Identifier: MIT
#include "TileBrowser.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QShortcut>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>

#include "PlainText.h"
#include "SpriteCanvas.h"
#include "SpriteSheet.h"
#include "TileActions.h"
#include "TileBar.h"
#include "TileDelegate.h"
#include "TileFilter.h"
#include "convert.h"

TileBrowser::TileBrowser(const AddOn& translator, QWidget* parent) : QWidget(parent), fTranslator(translator)
{
    fTiles = new TileView;
    fTiles->setViewMode(QListView::IconMode);
    fTiles->setResizeMode(QListView::Adjust);
    fTiles->setMovement(QListView::Static);
    fTiles->setUniformItemSizes(true);
    fTiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fDelegate = new TileDelegate(fTiles);
    fTiles->setItemDelegate(fDelegate);
    // Renamed by F2 and the menus alone: a double click shows the sprite.
    fTiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fDelegate->SetRename([this](const QModelIndex& tile, const QString& name) {
        const int row = fFilter->SheetRow(tile);
        if (!fRename || row < 0) return tr("No such sprite.");
        return fRename(row, name);
    });
    connect(fDelegate, &TileDelegate::Said, this, &TileBrowser::Said);
    connect(fTiles, &TileView::Said, this, &TileBrowser::Said);
    fTiles->setLayoutMode(QListView::Batched);
    // Tiles dragged out arrive as PNG files; dragged among themselves, in
    // the file's order with no filter, they reorder the file (TileView).
    fTiles->setDragEnabled(true);
    // The drops arrive at the viewport, which takes none of its own accord.
    fTiles->setAcceptDrops(true);
    fTiles->viewport()->setAcceptDrops(true);
    fTiles->setDragDropMode(QAbstractItemView::DragDrop);
    // The menu on the right button and on the Menu key, told apart in
    // eventFilter.
    fTiles->installEventFilter(this);
    fTiles->viewport()->installEventFilter(this);
    fFilter = new TileFilter(this);
    fFilter->SetDragData([this](const QList<int>& rows) { return DragData(rows); });
    fBar = new TileBar;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(fBar);
    column->addWidget(fTiles, 1);

    connect(fTiles, &QListView::activated, this, &TileBrowser::Activated);
    // Escape, Enter or Down in the filter: back to the tiles.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Down)}) {
        auto* leave = new QShortcut(key, fBar->Filter());
        leave->setContext(Qt::WidgetShortcut);
        connect(leave, &QShortcut::activated, fTiles, [this] { fTiles->setFocus(); });
    }
    connect(fBar->Filter(), &QLineEdit::returnPressed, fTiles, [this] { fTiles->setFocus(); });
    connect(fBar, &TileBar::FilterChanged, this, &TileBrowser::ApplyFilter);
    connect(fBar, &TileBar::OrderChanged, this, [this](int order) {
        fFilter->SetOrder(TileFilter::Order(order));
        fTiles->scrollTo(fTiles->currentIndex());
    });
    connect(fBar, &TileBar::ActualSizeChanged, this, [this](bool on) {
        fActualSize = on;
        UpdateSharedZoom();
    });
    connect(fBar, &TileBar::SideChanged, this, [this](int side) {
        fDelegate->SetSide(side);
        // The tiles' size changes: lay them out anew (a relayout of every
        // tile, so only here).
        emit fDelegate->sizeHintChanged(QModelIndex());
        UpdateSharedZoom();
    });
}

TileBrowser::~TileBrowser() = default;

void TileBrowser::SetSheet(SpriteSheet* sheet)
{
    fSheet = sheet;
    fFilter->setSourceModel(fSheet);
    fTiles->setModel(fFilter);
    connect(fTiles->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TileBrowser::ChosenChanged);
}

int TileBrowser::ShownCount() const
{
    return fFilter->rowCount();
}

int TileBrowser::ChosenRow() const
{
    if (fSheet == nullptr) return -1;
    return fFilter->SheetRow(fTiles->currentIndex());
}

std::vector<int> TileBrowser::ChosenRows() const
{
    std::vector<int> rows;
    if (fSheet == nullptr) return rows;
    for (const QModelIndex& index : fTiles->selectionModel()->selectedIndexes())
        if (const int row = fFilter->SheetRow(index); row >= 0) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TileBrowser::ChooseRow(int row)
{
    if (fSheet == nullptr) return;
    // That one alone, whatever keys are held.
    fTiles->selectionModel()->setCurrentIndex(fFilter->mapFromSource(fSheet->index(row)),
                                              QItemSelectionModel::ClearAndSelect);
}

void TileBrowser::ChooseListed(int wanted)
{
    const QModelIndex at =
        wanted < 0 ? QModelIndex()
                   : fFilter->mapFromSource(fSheet->index(std::min(wanted, fSheet->rowCount() - 1)));
    fTiles->setCurrentIndex(at.isValid() ? at : fFilter->index(0, 0));
    fTiles->setFocus();
}

void TileBrowser::ApplyFilter(const QString& text)
{
    // The chosen sprite stays chosen while it shows; hidden, the first that
    // shows is chosen in its place, so that the large view and the panel
    // never tell of a sprite with no tile; with none, nothing is.
    const int chosen = ChosenRow();
    fFilter->SetText(text);
    const QModelIndex still = chosen >= 0 ? fFilter->mapFromSource(fSheet->index(chosen)) : QModelIndex();
    if (still.isValid()) {
        if (!fTiles->selectionModel()->isSelected(still))
            fTiles->selectionModel()->setCurrentIndex(still, QItemSelectionModel::Select);
    } else if (fFilter->rowCount() > 0) {
        fTiles->selectionModel()->setCurrentIndex(fFilter->index(0, 0), QItemSelectionModel::ClearAndSelect);
    } else {
        fTiles->selectionModel()->clear();
    }
    if (ChosenRow() != chosen) emit ChosenChanged();
    emit ShownChanged();
}

void TileBrowser::StartRename()
{
    const QModelIndex tile = fTiles->currentIndex();
    if (!tile.isValid()) return;
    fTiles->scrollTo(tile);
    fTiles->setFocus();
    fTiles->edit(tile);
}

QLineEdit* TileBrowser::NameEditor() const
{
    const QModelIndex tile = fTiles->currentIndex();
    return tile.isValid() ? qobject_cast<QLineEdit*>(fTiles->indexWidget(tile)) : nullptr;
}

void TileBrowser::UpdateSharedZoom()
{
    // The largest whole zoom at which every sprite fits its tile; 1 when
    // one is larger than its tile even so.
    int zoom = 0;
    if (fActualSize && fSheet != nullptr) {
        zoom = SpriteCanvas::max_zoom;
        // From the headers alone: the tiles are decoded only as they are seen.
        for (size_t row = 0; row < fSheet->Count(); ++row) {
            sprite_info info;
            if (!fSheet->Header(row, &info, false) || info.width <= 0 || info.height <= 0) continue;
            const qint64 w = qint64(info.width) * info.shape.x_factor;
            const qint64 h = qint64(info.height) * info.shape.y_factor;
            zoom = int(std::min<qint64>({zoom, fDelegate->Side() / std::max<qint64>(1, w),
                                         fDelegate->Side() / std::max<qint64>(1, h)}));
        }
        zoom = std::max(1, zoom);
    }
    if (zoom == fDelegate->SharedZoom()) return;
    fDelegate->SetSharedZoom(zoom);
    fTiles->viewport()->update();
}

QStringList TileBrowser::ExportRows(const std::vector<size_t>& rows, const QString& folder,
                                    QStringList* written)
{
    // A drag needs its files at once: written here, as convert --all
    // writes them, into a folder of the browser's own.
    QStringList failures;
    if (fSheet == nullptr || fSheet->Source() == nullptr) return failures;
    const std::string path = fSheet->Path().toStdString();
    for (const size_t row : rows) {
        const sprite_entry entry = fSheet->Entry(row);
        // Read from where the sprite lies, decoded within what the large
        // view's part has left.
        OneSpriteIO stream(*fSheet->Source(), entry);
        const std::string out =
            folder.toStdString() + "/" + sprite_output_name(path, entry, fSheet->Count(), out_format::png);
        const result r = convert_stream(fTranslator, stream, fSheet->Label(row), out, out_format::png,
                                        fSheet->LargeRoomLeft());
        if (r.what != outcome::ok) failures << message_of(r);
        if (r.what == outcome::ok && written != nullptr) *written << QString::fromStdString(out);
    }
    return failures;
}

QMimeData* TileBrowser::DragData(const QList<int>& rows)
{
    if (fSheet == nullptr || rows.isEmpty()) return nullptr;
    if (fDragDir == nullptr) fDragDir = std::make_unique<QTemporaryDir>();
    if (!fDragDir->isValid()) return nullptr;
    std::vector<size_t> wanted;
    for (const int row : rows)
        if (row >= 0 && size_t(row) < fSheet->Count()) wanted.push_back(size_t(row));
    QStringList written;
    const QStringList failures = ExportRows(wanted, fDragDir->path(), &written);
    if (!failures.isEmpty()) emit Said(failures.join("; "), 5000);
    return png_drag_data(written);
}

bool TileBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fTiles && event->type() == QEvent::KeyPress) {
        // A name typed on the tiles goes into the filter, where it is seen
        // and narrows them, rather than jumping to a match unannounced.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool typed = !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace() &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (!typed) return QWidget::eventFilter(watched, event);
        fBar->Filter()->setFocus();
        fBar->Filter()->end(false);
        fBar->Filter()->insert(text);
        return true;
    }
    if (event->type() != QEvent::ContextMenu || (watched != fTiles && watched != fTiles->viewport()))
        return QWidget::eventFilter(watched, event);
    const auto* menu = static_cast<QContextMenuEvent*>(event);
    // The Menu key says nothing of where the pointer is: the chosen tile's.
    ShowMenu(menu->reason() == QContextMenuEvent::Keyboard
                 ? QPoint(-1, -1)
                 : fTiles->viewport()->mapFromGlobal(menu->globalPos()));
    return true;
}

void TileBrowser::ShowMenu(const QPoint& at)
{
    QPoint where = at;
    const QModelIndex under = fTiles->indexAt(at);
    if (under.isValid()) {
        if (!fTiles->selectionModel()->isSelected(under)) fTiles->setCurrentIndex(under);
    } else if (fTiles->currentIndex().isValid()) {
        // The Menu key, or a click between tiles: the chosen one's menu.
        where = fTiles->visualRect(fTiles->currentIndex()).center();
    } else {
        return;
    }
    if (fMenu != nullptr) fMenu->popup(fTiles->viewport()->mapToGlobal(where));
}
