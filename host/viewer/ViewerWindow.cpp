// SPDX-License-Identifier: MIT
#include "ViewerWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QInputDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

#include <DataIO.h>
#include <SpriteType.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "ExportRun.h"
#include "HelpMenu.h"
#include "InfoPanel.h"
#include "PlainText.h"
#include "SpriteCanvas.h"
#include "SpriteSheet.h"
#include "TileActions.h"
#include "TileBar.h"
#include "TileDelegate.h"
#include "TileFilter.h"
#include "Unmasked.h"
#include "ZoomSteps.h"
#include "convert.h"
#include "decode.h"
#include "edited_file.h"
#include "png_picture.h"
#include "rgba_image.h"
#include "sprite_info.h"
#include "sprite_saving.h"
#include "sprite_source.h"

namespace {

const char settings_group[] = "window";

QSettings window_settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "Mirvane", "riscos-sprite-viewer");
}

// Whether a dropped file is an image to add rather than a file to open: Qt
// reads it, and not as a sprite file.
bool is_picture_file(const QString& path)
{
    const QByteArray format = QImageReader(path).format();
    return !format.isEmpty() && !is_sprite_word(format.constData());
}

// The file dialogs' choice of sprite files, "Sprite files (*,ff9 ...)".
QString sprite_files_filter()
{
    QStringList patterns;
    for (const char* ending : sprite_endings) patterns << QStringLiteral("*") + QLatin1String(ending);
    return ViewerWindow::tr("Sprite files (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

ViewerWindow::ViewerWindow(const AddOn& translator, QWidget* parent)
    : QMainWindow(parent), fTranslator(translator)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    setWindowTitle(tr("RISC OS sprites"));

    fTiles = new QListView;
    fTiles->setViewMode(QListView::IconMode);
    fTiles->setResizeMode(QListView::Adjust);
    fTiles->setMovement(QListView::Static);
    fTiles->setUniformItemSizes(true);
    fTiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fDelegate = new TileDelegate(fTiles);
    fTiles->setItemDelegate(fDelegate);
    fTiles->setLayoutMode(QListView::Batched);
    // Tiles dragged out arrive as PNG files; dragged among themselves, in
    // the file's order with no filter, they reorder the file.
    fTiles->setDragEnabled(true);
    // The drops arrive at the viewport, which takes none of its own accord.
    fTiles->setAcceptDrops(true);
    fTiles->viewport()->setAcceptDrops(true);
    fTiles->setDropIndicatorShown(true);
    fTiles->setDragDropMode(QAbstractItemView::InternalMove);
    fTiles->setDefaultDropAction(Qt::CopyAction);
    // The menu on the right button and on the Menu key, told apart in
    // eventFilter.
    fTiles->installEventFilter(this);
    fTiles->viewport()->installEventFilter(this);
    fFilter = new TileFilter(this);
    fFilter->SetDragData([this](const QList<int>& rows) { return DragData(rows); });
    fBar = new TileBar;
    auto* tiles_side = new QWidget;
    auto* tiles_column = new QVBoxLayout(tiles_side);
    tiles_column->setContentsMargins(0, 0, 0, 0);
    tiles_column->setSpacing(0);
    tiles_column->addWidget(fBar);
    tiles_column->addWidget(fTiles, 1);

    fCanvas = new SpriteCanvas;
    fScroll = new QScrollArea;
    fScroll->setWidget(fCanvas);
    fScroll->setAlignment(Qt::AlignCenter);
    fScroll->setBackgroundRole(QPalette::Dark);

    auto* split = new QSplitter;
    split->addWidget(tiles_side);
    split->addWidget(fScroll);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    fMessage = new QLabel;
    // Names come from files: never markup.
    fMessage->setTextFormat(Qt::PlainText);
    fMessage->setAlignment(Qt::AlignCenter);
    fMessage->setWordWrap(true);
    fMessage->setTextFormat(Qt::PlainText);
    fMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fStack = new QStackedWidget;
    fStack->addWidget(split);
    fStack->addWidget(fMessage);
    setCentralWidget(fStack);
    ShowMessage(tr("Open a sprite file (Ctrl+O) or drop one here; or drop images to make one."));

    fInfo = new InfoPanel;
    fInfoDock = new QDockWidget(tr("Information"));
    fInfoDock->setObjectName("information");
    fInfoDock->setWidget(fInfo);
    addDockWidget(Qt::RightDockWidgetArea, fInfoDock);

    fPixel = new QLabel;
    fPixel->setTextFormat(Qt::PlainText);
    fProgress = new QProgressBar;
    fProgress->setMaximumWidth(200);
    fProgress->hide();
    fZoomLabel = new QLabel;
    fZoomLabel->setTextFormat(Qt::PlainText);
    fZoomLabel->setToolTip(tr("Zoom of the large view: screen pixels a sprite pixel"));
    fFileLabel = new QLabel;
    fFileLabel->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(fPixel, 1);
    statusBar()->addPermanentWidget(fProgress);
    statusBar()->addPermanentWidget(fFileLabel);
    statusBar()->addPermanentWidget(fZoomLabel);

    BuildMenus();
    // Enter shows the sprite large and fitted; the tiles keep the keys, so
    // that the arrows go on choosing.
    connect(fTiles, &QListView::activated, this, [this] {
        ShowChosen();
        Fit();
    });
    // Escape from the large view back to the tiles.
    auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), fScroll);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, fTiles, [this] { fTiles->setFocus(); });
    // Escape, Enter or Down in the filter: back to the tiles.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Down)}) {
        auto* leave = new QShortcut(key, fBar->Filter());
        leave->setContext(Qt::WidgetShortcut);
        connect(leave, &QShortcut::activated, fTiles, [this] { fTiles->setFocus(); });
    }
    connect(fBar->Filter(), &QLineEdit::returnPressed, fTiles, [this] { fTiles->setFocus(); });
    connect(fBar, &TileBar::FilterChanged, this, [this](const QString& text) {
        fFilter->SetText(text);
        if (!fTiles->currentIndex().isValid() && fFilter->rowCount() > 0)
            fTiles->setCurrentIndex(fFilter->index(0, 0));
        UpdateFileText();
    });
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
    fZoomLabel->setText(zoom_ratio(fCanvas->Zoom()));
    connect(fCanvas, &SpriteCanvas::Pointed, this, [this](int x, int y, QRgb c) {
        if (x < 0) {
            fPixel->clear();
            return;
        }
        fPixel->setText(QString("%1, %2: #%3%4%5, alpha %6")
                            .arg(x)
                            .arg(y)
                            .arg(qRed(c), 2, 16, QChar('0'))
                            .arg(qGreen(c), 2, 16, QChar('0'))
                            .arg(qBlue(c), 2, 16, QChar('0'))
                            .arg(qAlpha(c)));
    });
    connect(fCanvas, &SpriteCanvas::ZoomStep, this, &ViewerWindow::Zoom);

    QSettings settings = window_settings();
    settings.beginGroup(settings_group);
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const QSize wanted = settings.value("size", QSize(900, 600)).toSize();
    resize(screen != nullptr ? ClampedSize(wanted, screen->availableGeometry()) : wanted);
}

QSize ViewerWindow::ClampedSize(const QSize& wanted, const QRect& screen)
{
    // Room for the window's frame, which the size leaves out.
    constexpr int frame = 40, smallest = 200;
    const QSize room(std::max(smallest, screen.width() - frame), std::max(smallest, screen.height() - frame));
    return wanted.isValid() ? wanted.boundedTo(room).expandedTo(QSize(smallest, smallest)) : room;
}

ViewerWindow::~ViewerWindow() = default;

void ViewerWindow::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Open..."), this, &ViewerWindow::ChooseAndOpen, QKeySequence::Open);
    file->addAction(tr("&Save"), this, &ViewerWindow::Save, QKeySequence::Save);
    file->addAction(tr("Save &as..."), this, &ViewerWindow::SaveAs, QKeySequence::SaveAs);
    file->addSeparator();
    file->addAction(
        tr("&Export chosen as PNG..."), this, [this] { ChooseAndExport(false); },
        QKeySequence(QStringLiteral("Ctrl+E")));
    file->addAction(tr("Export &all as PNG..."), this, [this] { ChooseAndExport(true); });
    file->addSeparator();
    file->addAction(tr("&Close"), this, &QWidget::close, QKeySequence::Close);
    file->addAction(tr("&Quit"), qApp, &QApplication::closeAllWindows, QKeySequence::Quit);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(
        tr("&Undo"), this, [this] { Undo(); }, QKeySequence::Undo);
    edit->addSeparator();
    edit->addAction(tr("&Paste image"), this, &ViewerWindow::Paste, QKeySequence::Paste);
    edit->addAction(tr("&Rename..."), this, &ViewerWindow::AskRename, QKeySequence(Qt::Key_F2));
    edit->addAction(
        tr("&Delete"), this,
        [this] {
            if (fSheet != nullptr) Report(DeleteSprites(ChosenRows()));
        },
        QKeySequence::Delete);
    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addAction(
        tr("Zoom &in"), this, [this] { Zoom(1); }, QKeySequence::ZoomIn);
    // Ctrl+= as well: on most keyboards + needs Shift.
    auto* in_too = new QAction(this);
    in_too->setShortcut(QKeySequence(QStringLiteral("Ctrl+=")));
    connect(in_too, &QAction::triggered, this, [this] { Zoom(1); });
    addAction(in_too);
    view->addAction(
        tr("Zoom &out"), this, [this] { Zoom(-1); }, QKeySequence::ZoomOut);
    view->addAction(tr("&Fit"), this, &ViewerWindow::Fit, QKeySequence(QStringLiteral("Ctrl+0")));
    view->addSeparator();
    QMenu* backdrop = view->addMenu(tr("&Transparent pixels"));
    auto* backdrops = new QActionGroup(this);
    QAction* checker = backdrop->addAction(tr("Over a &checkerboard"));
    QAction* colour = backdrop->addAction(tr("Over a c&olour..."));
    QAction* off = backdrop->addAction(tr("&Mask off: the hidden pixels shown"));
    for (QAction* a : {checker, colour, off}) {
        a->setCheckable(true);
        backdrops->addAction(a);
    }
    checker->setChecked(true);
    connect(checker, &QAction::triggered, this, [this] {
        fCanvas->SetBackdrop(SpriteCanvas::Backdrop::Checkerboard, {});
        SetMaskOff(false);
    });
    connect(colour, &QAction::triggered, this, [this, checker, off] {
        const QColor chosen =
            QColorDialog::getColor(palette().color(QPalette::Window), this, tr("Background"));
        if (chosen.isValid()) {
            fCanvas->SetBackdrop(SpriteCanvas::Backdrop::Colour, chosen);
            SetMaskOff(false);
        } else {
            // Nothing chosen: as it was (a colour already chosen stays).
            if (fMaskOff)
                off->setChecked(true);
            else if (fCanvas->CurrentBackdrop() == SpriteCanvas::Backdrop::Checkerboard)
                checker->setChecked(true);
        }
    });
    connect(off, &QAction::triggered, this, [this] { SetMaskOff(true); });
    view->addAction(fInfoDock->toggleViewAction());
    fInfoDock->toggleViewAction()->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    view->addAction(
        tr("Filter by &name"), this,
        [this] {
            fBar->Filter()->setFocus();
            fBar->Filter()->selectAll();
        },
        QKeySequence::Find);
    // The bar's choice of fit or actual size, also from the menu.
    QAction* actual = view->addAction(tr("Tiles at &actual size"));
    actual->setCheckable(true);
    connect(actual, &QAction::toggled, this, [this](bool on) { fBar->Scale()->setCurrentIndex(on ? 1 : 0); });
    connect(fBar, &TileBar::ActualSizeChanged, actual, &QAction::setChecked);

    QMenu* sprite = menuBar()->addMenu(tr("&Sprite"));
    BuildSpriteActions(sprite);
    fSpriteMenu = new QMenu(this);
    BuildSpriteActions(fSpriteMenu);
    add_help_menu(menuBar(), this);
}

void ViewerWindow::BuildSpriteActions(QMenu* menu)
{
    menu->addAction(tr("&Export as PNG..."), this, &ViewerWindow::ExportChosen);
    QAction* image = menu->addAction(tr("&Copy image"), this, &ViewerWindow::CopyImage);
    image->setShortcut(QKeySequence::Copy);
    QAction* name = menu->addAction(tr("Copy &name"), this, &ViewerWindow::CopyName);
    name->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")));
    menu->addSeparator();
    QAction* info = menu->addAction(tr("Show &information"), this, [this] {
        fInfoDock->show();
        fInfoDock->raise();
    });
    info->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    // The menu bar's copy holds the keys (Ctrl+I as the panel's toggle);
    // the pop-up's only shows them.
    if (menu == fSpriteMenu) {
        for (QAction* a : {image, name, info}) a->setShortcutContext(Qt::WidgetShortcut);
    } else {
        info->setShortcut({});
    }
}

ViewerWindow* ViewerWindow::Open(const QString& path)
{
    if (fSheet != nullptr) {
        auto* other = new ViewerWindow(fTranslator);
        other->show();
        return other->Open(path);
    }
    fPath = path;
    Attach(new SpriteSheet(fTranslator, this));
    ShowTitle();
    ShowMessage(tr("Reading %1...").arg(QFileInfo(path).fileName()));
    fSheet->Open(path);
    return this;
}

void ViewerWindow::Attach(SpriteSheet* sheet)
{
    fSheet = sheet;
    fFilter->setSourceModel(fSheet);
    fTiles->setModel(fFilter);
    connect(fSheet, &SpriteSheet::Progress, this, [this](qint64 done, qint64 total) {
        // Large files only: a small one is read before the bar would show.
        if (total < (qint64(8) << 20)) return;
        fProgress->show();
        fProgress->setRange(0, 1000);
        fProgress->setValue(int(done * 1000 / total));
    });
    connect(fSheet, &SpriteSheet::Failed, this, [this](const QString& why) {
        fProgress->hide();
        ShowMessage(why);
    });
    connect(fSheet, &SpriteSheet::Listed, this, [this] {
        fProgress->hide();
        // The file as read: its sprites, to be edited, once it is known
        // that rewriting it loses nothing.
        if (!fEditable && fSheet->Data() != nullptr) {
            std::string why;
            fEditable = split_sprite_file(fSheet->Data()->data(), fSheet->Data()->size(), &fArea, &why) &&
                        fArea.dropped == 0;
            fStamp = fSheet->Source()->Stamp();
            fHasStamp = fEditable;
        }
        if (fSheet->rowCount() == 0) {
            ShowMessage(tr("No sprites. Drop or paste images here to add them."));
            return;
        }
        fStack->setCurrentIndex(0);
        // Half the room each for the tiles and the large view, whatever the
        // tile bar asks for: when the file first shows, not after each change.
        auto* split = qobject_cast<QSplitter*>(fStack->currentWidget());
        if (split != nullptr && !fSplit) {
            const int half = split->width() / 2;
            split->setSizes({half, half});
            fSplit = true;
        }
        // The rows are the changed file's now: an unmasked picture kept by
        // its row may be another sprite's.
        fUnmaskedRow = -1;
        fUnmasked = QImage();
        if (!fSheet->Problem().isEmpty()) statusBar()->showMessage(fSheet->Problem());
        // The sprite the change was made to, or the first tile when that
        // one is filtered out or none is wanted.
        const QModelIndex wanted =
            fWanted < 0 ? QModelIndex()
                        : fFilter->mapFromSource(fSheet->index(std::min(fWanted, fSheet->rowCount() - 1)));
        fTiles->setCurrentIndex(wanted.isValid() ? wanted : fFilter->index(0, 0));
        fWanted = -1;
        fTiles->setFocus();
        UpdateFileText();
        UpdateSharedZoom();
    });
    connect(fTiles->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowChosen(); });
    connect(fSheet, &SpriteSheet::LargeReady, this, [this](int row) {
        if (row == ChosenRow()) ShowLarge(fFitLarge);
    });

    connect(fSheet, &SpriteSheet::MoveWanted, this,
            [this](const std::vector<int>& rows, int to) { Report(MoveSprites(rows, to)); });
}

QString ViewerWindow::Unchangeable() const
{
    if (fSheet == nullptr || fEditable) return {};
    if (!fSheet->Loaded()) return tr("The file is still being read.");
    if (fSheet->Data() == nullptr)
        return tr("%1 is too large to change here: it is shown from where it lies.")
            .arg(QFileInfo(fPath).fileName());
    return tr("%1 cannot be changed without losing part of it.").arg(QFileInfo(fPath).fileName());
}

void ViewerWindow::Change(sprite_area next, int current)
{
    fBefore = std::move(fArea);
    fArea = std::move(next);
    fCanUndo = true;
    fBeforeModified = isWindowModified();
    setWindowModified(true);
    Reshow(current);
}

void ViewerWindow::Reshow(int current)
{
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    std::string why;
    if (!join_sprite_file(fArea, bytes.get(), &why)) {
        Report(text_of(why));
        return;
    }
    if (fSheet == nullptr) {
        fEditable = true;
        Attach(new SpriteSheet(fTranslator, this));
    }
    fWanted = current;
    fSheet->Show(bytes, fPath);
    ShowTitle();
}

void ViewerWindow::ShowTitle()
{
    const QString name = fPath.isEmpty() ? tr("Untitled") : QFileInfo(fPath).fileName();
    setWindowTitle(name + "[*] - " + tr("RISC OS sprites"));
}

void ViewerWindow::Report(const QString& problem)
{
    if (!problem.isEmpty()) statusBar()->showMessage(problem, 10000);
}

QString ViewerWindow::AddImages(const QStringList& paths)
{
    std::vector<image_to_add> images;
    for (const QString& path : paths) {
        image_to_add image;
        image.path = image.label = path.toStdString();
        image.name = sprite_name_from(QFileInfo(path).completeBaseName().toStdString());
        images.push_back(std::move(image));
    }
    return StartAdding(std::move(images));
}

QString ViewerWindow::AddImage(const QImage& image, const QString& name)
{
    if (image.isNull()) return tr("The image is empty.");
    image_to_add one;
    one.name = one.label = sprite_name_from(name.toStdString());
    one.image = image;
    return StartAdding({one});
}

bool ViewerWindow::Adding() const
{
    return fAdding != nullptr && !fAdding->Done();
}

QString ViewerWindow::StartAdding(std::vector<image_to_add> images)
{
    if (const QString why = Unchangeable(); !why.isEmpty()) return why;
    if (Adding()) return tr("Images are still being added.");
    if (images.empty()) return {};
    fAddProblem.clear();
    delete fAdding;
    fAdding = new ImageAdding(std::move(images), in_process_memory_budget, fAddingGate, this);
    connect(fAdding, &ImageAdding::Finished, this, &ViewerWindow::Added);
    statusBar()->showMessage(fAdding->Count() == 1 ? tr("Adding an image...")
                                                   : tr("Adding %1 images...").arg(fAdding->Count()));
    fAdding->Start();
    return {};
}

void ViewerWindow::Added()
{
    if (fAdding == nullptr) return;
    statusBar()->clearMessage();
    fAddProblem = fAdding->Problem();
    // The file may have become one that cannot be changed meanwhile.
    if (fAddProblem.isEmpty()) fAddProblem = Unchangeable();
    if (!fAddProblem.isEmpty()) {
        Report(fAddProblem);
        return;
    }
    sprite_area next = fArea;
    int last = -1;
    for (const added_sprite& sprite : fAdding->Sprites()) {
        put_sprite(&next, sprite.bytes);
        last = int(find_sprite(next, sprite.name));
    }
    fAdding->Sprites().clear();
    if (last >= 0) Change(std::move(next), last);
}

QString ViewerWindow::RenameSprite(int row, const QString& wanted)
{
    if (const QString why = Unchangeable(); !why.isEmpty()) return why;
    if (fSheet == nullptr || row < 0 || size_t(row) >= fArea.sprites.size()) return tr("No such sprite.");
    std::string name, why;
    if (!sprite_name_of(wanted.toStdString(), &name, &why)) return text_of(why);
    const long taken = find_sprite(fArea, name);
    if (taken >= 0 && taken != row) return tr("There is already a sprite named %1.").arg(text_of(name));
    sprite_area next = fArea;
    set_sprite_name(&next.sprites[size_t(row)], name);
    Change(std::move(next), row);
    return {};
}

QString ViewerWindow::DeleteSprites(std::vector<int> rows)
{
    if (const QString why = Unchangeable(); !why.isEmpty()) return why;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty()) return tr("Choose the sprites to delete.");
    if (rows.front() < 0 || size_t(rows.back()) >= fArea.sprites.size()) return tr("No such sprite.");
    sprite_area next = fArea;
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) next.sprites.erase(next.sprites.begin() + *r);
    Change(std::move(next), rows.front());
    return {};
}

QString ViewerWindow::MoveSprites(std::vector<int> rows, int to)
{
    if (const QString why = Unchangeable(); !why.isEmpty()) return why;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int count = int(fArea.sprites.size());
    if (rows.empty() || rows.front() < 0 || rows.back() >= count || to < 0 || to > count)
        return tr("No such sprite.");
    sprite_area next;
    next.extension = fArea.extension;
    std::vector<std::vector<unsigned char>> moved, kept;
    int before = 0; // kept sprites ahead of the drop
    for (int i = 0; i < count; ++i) {
        const bool moving = std::binary_search(rows.begin(), rows.end(), i);
        (moving ? moved : kept).push_back(fArea.sprites[size_t(i)]);
        if (!moving && i < to) ++before;
    }
    next.sprites = std::move(kept);
    next.sprites.insert(next.sprites.begin() + before, moved.begin(), moved.end());
    if (next.sprites == fArea.sprites) return {};
    Change(std::move(next), before);
    return {};
}

bool ViewerWindow::Undo()
{
    if (!fCanUndo) return false;
    std::swap(fArea, fBefore);
    fCanUndo = false;
    setWindowModified(fBeforeModified);
    Reshow(ChosenRow());
    return true;
}

QString ViewerWindow::SaveTo(const QString& path)
{
    if (fSheet == nullptr || !fEditable) return tr("There is no sprite file to save.");
    std::vector<unsigned char> bytes;
    std::string why;
    if (!join_sprite_file(fArea, &bytes, &why)) return text_of(why);
    const std::string target = path.toStdString();
    EditedFile file;
    edit_rules rules;
    rules.may_be_new = true;
    // The window never waits on another program: it says so instead.
    rules.wait = false;
    if (const result r = file.Open(target, rules); r.what != outcome::ok) return message_of(r);
    if (const result r = file.MayChange(false); r.what != outcome::ok)
        return message_of(r) + "\n\n" + tr("Save it under another name with Save as.");
    if (path == fPath && fHasStamp && file.Exists() && file.Stamp() != fStamp)
        return tr("%1 has changed on disk since it was read; nothing was saved.")
            .arg(QFileInfo(path).fileName());
    if (const result r = file.Replace(bytes.data(), bytes.size()); r.what != outcome::ok)
        return message_of(r);
    fPath = path;
    fStamp = file.Written();
    fHasStamp = true;
    setWindowModified(false);
    // What an undo would bring back is no longer what the file holds.
    fBeforeModified = true;
    Reshow(ChosenRow());
    return {};
}

bool ViewerWindow::ChangedOnDisk() const
{
    struct stat st;
    return fHasStamp && !fPath.isEmpty() && ::stat(fPath.toStdString().c_str(), &st) == 0 &&
           stamp_of(st) != fStamp;
}

void ViewerWindow::Reload()
{
    if (fSheet == nullptr || fPath.isEmpty()) return;
    fEditable = fCanUndo = fBeforeModified = fHasStamp = false;
    fArea = {};
    fBefore = {};
    setWindowModified(false);
    ShowMessage(tr("Reading %1...").arg(QFileInfo(fPath).fileName()));
    fSheet->Open(fPath);
}

void ViewerWindow::Save()
{
    if (fPath.isEmpty()) {
        SaveAs();
        return;
    }
    // As an editor asks: another program's change is never dropped unasked.
    if (ChangedOnDisk()) {
        QMessageBox box(QMessageBox::Warning, tr("Save"), QString(), QMessageBox::Cancel, this);
        box.setTextFormat(Qt::PlainText);
        box.setText(tr("%1 has changed on disk since it was read.").arg(QFileInfo(fPath).fileName()));
        box.setInformativeText(tr("Overwrite it with the changes made here, or reload it and lose them?"));
        QPushButton* overwrite = box.addButton(tr("&Overwrite"), QMessageBox::DestructiveRole);
        QPushButton* reload = box.addButton(tr("&Reload"), QMessageBox::ResetRole);
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        if (box.clickedButton() == reload) {
            Reload();
            return;
        }
        if (box.clickedButton() != overwrite) return;
        // What stands there now is what is overwritten.
        struct stat st;
        if (::stat(fPath.toStdString().c_str(), &st) == 0) fStamp = stamp_of(st);
    }
    const QString problem = SaveTo(fPath);
    if (!problem.isEmpty()) ask_plainly(this, QMessageBox::Warning, tr("Save"), problem, QMessageBox::Ok);
}

void ViewerWindow::SaveAs()
{
    if (fSheet == nullptr || !fEditable) return;
    const QString path = QFileDialog::getSaveFileName(this, tr("Save sprite file"),
                                                      fPath.isEmpty() ? QStringLiteral("Sprites,ff9") : fPath,
                                                      sprite_files_filter());
    if (path.isEmpty()) return;
    const QString problem = SaveTo(path);
    if (!problem.isEmpty()) ask_plainly(this, QMessageBox::Warning, tr("Save"), problem, QMessageBox::Ok);
}

void ViewerWindow::Paste()
{
    // A name no sprite has yet.
    QString name = QStringLiteral("pasted");
    for (int n = 1; find_sprite(fArea, name.toStdString()) >= 0; ++n)
        name = QStringLiteral("pasted%1").arg(n);
    // The clipboard's bytes, not its decoded image: judged, then decoded
    // away from the window.
    image_to_add image;
    const QMimeData* held = QApplication::clipboard()->mimeData();
    if (held == nullptr || !image_of_mime(*held, sprite_name_from(name.toStdString()), &image)) {
        Report(tr("The clipboard holds no image."));
        return;
    }
    Report(StartAdding({image}));
}

void ViewerWindow::AskRename()
{
    // The sheet's row: through a filter or a sort the tile's row is another.
    const int row = ChosenRow();
    if (row < 0) return;
    bool ok = false;
    // The old name as plain text: a name in a file is never markup.
    const QString name =
        QInputDialog::getText(this, tr("Rename sprite"), tr("New name (at most 12 characters):"),
                              QLineEdit::Normal, fSheet->index(row).data().toString(), &ok);
    if (ok) Report(RenameSprite(row, name));
}

int ViewerWindow::ChosenRow() const
{
    if (fSheet == nullptr) return -1;
    return fFilter->SheetRow(fTiles->currentIndex());
}

std::vector<int> ViewerWindow::ChosenRows() const
{
    std::vector<int> rows;
    if (fSheet == nullptr) return rows;
    for (const QModelIndex& index : fTiles->selectionModel()->selectedIndexes())
        if (const int row = fFilter->SheetRow(index); row >= 0) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void ViewerWindow::ChooseRow(int row)
{
    if (fSheet == nullptr) return;
    // That one alone, whatever keys are held.
    fTiles->selectionModel()->setCurrentIndex(fFilter->mapFromSource(fSheet->index(row)),
                                              QItemSelectionModel::ClearAndSelect);
}

void ViewerWindow::ShowChosen(bool fit)
{
    const int row = ChosenRow();
    if (row < 0) return;
    ShowInfo();
    if (row == fSheet->LargeRow()) {
        ShowLarge(fit);
        return;
    }
    // Decoded whole only now, the one shown before dropped.
    fFitLarge = fit;
    fCanvas->ShowWords(tr("decoding..."));
    fSheet->RequestLarge(size_t(row));
}

void ViewerWindow::ShowLarge(bool fit)
{
    const int row = ChosenRow();
    if (row < 0 || row != fSheet->LargeRow()) return;
    ShowInfo();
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
            fUnmaskedRow = row;
        }
        if (!fUnmasked.isNull()) image = fUnmasked;
    }
    if (image.cacheKey() == fCanvas->Image().cacheKey() && !image.isNull()) return;
    fCanvas->Show(image, large.extent.shape);
    if (fit) Fit();
}

void ViewerWindow::ShowInfo()
{
    const int row = ChosenRow();
    if (row < 0 || fSheet->Source() == nullptr) {
        fInfo->Clear();
        return;
    }
    sprite_info info;
    const bool known = fSheet->Header(size_t(row), &info);
    // The refusal of the large view once it came, else the tile's.
    QString refusal;
    if (row == fSheet->LargeRow())
        refusal = fSheet->Large().refusal;
    else if (const decoded_tile* tile = fSheet->Tile(size_t(row)); tile != nullptr)
        refusal = tile->refusal;
    fInfo->Show(fSheet->Entry(size_t(row)), known ? &info : nullptr, refusal);
}

QString ViewerWindow::ZoomText() const
{
    return fZoomLabel->text();
}

QString ViewerWindow::FileText() const
{
    return fFileLabel->text();
}

void ViewerWindow::UpdateFileText()
{
    if (fSheet == nullptr || fSheet->Source() == nullptr) {
        fFileLabel->clear();
        return;
    }
    const int count = int(fSheet->Count());
    // Told in words: no translation is loaded to make "%n sprite(s)" plural.
    QString text = count == 1 ? tr("1 sprite") : tr("%1 sprites").arg(count);
    if (fFilter->rowCount() != count) text = tr("%1 of %2 shown").arg(fFilter->rowCount()).arg(text);
    fFileLabel->setText(tr("%1, %2 bytes").arg(text, QLocale().toString(qint64(fSheet->Source()->Size()))));
}

void ViewerWindow::UpdateSharedZoom()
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

void ViewerWindow::Zoom(int steps)
{
    if (!fCanvas->SetZoom(steps > 0 ? zoom_in(fCanvas->Zoom(), SpriteCanvas::max_zoom)
                                    : zoom_out(fCanvas->Zoom())) &&
        steps > 0)
        statusBar()->showMessage(too_large_to_show(), 5000);
    fZoomLabel->setText(zoom_ratio(fCanvas->Zoom()));
}

void ViewerWindow::Fit()
{
    fCanvas->SetZoom(fCanvas->ZoomToFit(fScroll->viewport()->size()));
    fZoomLabel->setText(zoom_ratio(fCanvas->Zoom()));
}

QString ViewerWindow::Folder() const
{
    return fSheet != nullptr ? QFileInfo(fSheet->Path()).absolutePath() : QString();
}

void ViewerWindow::ChooseAndOpen()
{
    const QStringList paths =
        QFileDialog::getOpenFileNames(this, tr("Open sprite files"), Folder(), sprite_files_filter());
    for (const QString& path : paths) Open(path);
}

ExportRun* ViewerWindow::ExportTo(const QString& folder, bool all)
{
    if (fSheet == nullptr || fSheet->Source() == nullptr) return nullptr;
    if (fExport != nullptr && !fExport->Over()) {
        statusBar()->showMessage(tr("An export is running"), 5000);
        return nullptr;
    }
    export_request request;
    request.path = fSheet->Path().toStdString();
    request.folder = folder.toStdString();
    request.count = fSheet->Count();
    // Each sprite read from where it lies as the add-on asks for it.
    request.source = fSheet->Source();
    if (all) {
        for (size_t row = 0; row < fSheet->Count(); ++row) request.sprites.push_back(fSheet->Entry(row));
    } else {
        for (const int row : ChosenRows()) request.sprites.push_back(fSheet->Entry(size_t(row)));
    }
    delete fExport;
    fExport = new ExportRun(fTranslator, std::move(request), this);
    return fExport;
}

QStringList ViewerWindow::ExportRows(const std::vector<size_t>& rows, const QString& folder,
                                     QStringList* written)
{
    // A drag needs its files at once: written here, as convert --all
    // writes them, into a folder of the window's own.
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
        if (r.what != outcome::ok) failures << QString::fromStdString(r.message);
        if (r.what == outcome::ok && written != nullptr) *written << QString::fromStdString(out);
    }
    return failures;
}

void ViewerWindow::ExportChosen()
{
    // Into a folder, named as convert --all names them, as File's export
    // does: the export asks before replacing anything.
    ChooseAndExport(false);
}

void ViewerWindow::CopyImage()
{
    const int row = ChosenRow();
    if (row < 0) return;
    // The chosen sprite is the one the large view decodes whole.
    const decoded_large* large = row == fSheet->LargeRow() ? &fSheet->Large() : nullptr;
    if (large == nullptr || large->image.isNull()) {
        // Said, not silently left as it was: the clipboard keeps what it had.
        statusBar()->showMessage(large == nullptr || large->refusal.isEmpty()
                                     ? tr("Nothing to copy yet: the sprite is being decoded")
                                     : tr("Nothing to copy: %1").arg(large->refusal),
                                 5000);
        return;
    }
    copy_image(large->image);
    statusBar()->showMessage(
        tr("Copied the picture of %1")
            .arg(QString::fromStdString(printable_name(fSheet->Entry(size_t(row)).name))),
        3000);
}

void ViewerWindow::CopyName()
{
    const int row = ChosenRow();
    if (row < 0) return;
    copy_name(QString::fromStdString(printable_name(fSheet->Entry(size_t(row)).name)));
}

QMimeData* ViewerWindow::DragData(const QList<int>& rows)
{
    if (fSheet == nullptr || rows.isEmpty()) return nullptr;
    if (fDragDir == nullptr) fDragDir = std::make_unique<QTemporaryDir>();
    if (!fDragDir->isValid()) return nullptr;
    std::vector<size_t> wanted;
    for (const int row : rows)
        if (row >= 0 && size_t(row) < fSheet->Count()) wanted.push_back(size_t(row));
    QStringList written;
    const QStringList failures = ExportRows(wanted, fDragDir->path(), &written);
    if (!failures.isEmpty()) statusBar()->showMessage(failures.join("; "), 5000);
    return png_drag_data(written);
}

bool ViewerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fTiles && event->type() == QEvent::KeyPress) {
        // A name typed on the tiles goes into the filter, where it is seen
        // and narrows them, rather than jumping to a match unannounced.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool typed = !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace() &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (!typed) return QMainWindow::eventFilter(watched, event);
        fBar->Filter()->setFocus();
        fBar->Filter()->end(false);
        fBar->Filter()->insert(text);
        return true;
    }
    if (event->type() != QEvent::ContextMenu || (watched != fTiles && watched != fTiles->viewport()))
        return QMainWindow::eventFilter(watched, event);
    const auto* menu = static_cast<QContextMenuEvent*>(event);
    // The Menu key says nothing of where the pointer is: the chosen tile's.
    ShowContextMenu(menu->reason() == QContextMenuEvent::Keyboard
                        ? QPoint(-1, -1)
                        : fTiles->viewport()->mapFromGlobal(menu->globalPos()));
    return true;
}

void ViewerWindow::ShowContextMenu(const QPoint& at)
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
    fSpriteMenu->popup(fTiles->viewport()->mapToGlobal(where));
}

void ViewerWindow::SetMaskOff(bool off)
{
    if (off == fMaskOff) return;
    fMaskOff = off;
    // The same sprite at the same zoom, its mask on or off.
    const int zoom = fCanvas->Zoom();
    fUnmaskedRow = -1;
    fUnmasked = QImage();
    ShowChosen(false);
    fCanvas->SetZoom(zoom);
}

void ViewerWindow::ChooseAndExport(bool all)
{
    if (fSheet == nullptr || fSheet->Count() == 0) return;
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Export into"), Folder());
    if (folder.isEmpty()) return;
    ExportTo(folder, all);
}

QString ViewerWindow::Message() const
{
    return fStack->currentIndex() == 1 ? fMessage->text() : QString();
}

QString ViewerWindow::PixelText() const
{
    return fPixel->text();
}

void ViewerWindow::ShowMessage(const QString& text)
{
    fMessage->setText(text);
    fStack->setCurrentIndex(1);
}

void ViewerWindow::closeEvent(QCloseEvent* event)
{
    if (isWindowModified()) {
        const auto answer = ask_plainly(
            this, QMessageBox::Question, tr("Unsaved changes"),
            tr("Save the changes to %1?").arg(fPath.isEmpty() ? tr("Untitled") : QFileInfo(fPath).fileName()),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        if (answer == QMessageBox::Cancel) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Save) {
            Save();
            if (isWindowModified()) {
                event->ignore();
                return;
            }
        }
    }
    if (fSheet != nullptr) fSheet->Cancel();
    if (fExport != nullptr) fExport->Cancel();
    if (fAdding != nullptr) fAdding->Cancel();
    QSettings settings = window_settings();
    settings.beginGroup(settings_group);
    settings.setValue("size", size());
    event->accept();
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // A tile dragged from this window is no image to add.
    if (event->source() == fTiles) return;
    if (event->mimeData()->hasUrls() || event->mimeData()->hasImage()) event->acceptProposedAction();
}

void ViewerWindow::dropEvent(QDropEvent* event)
{
    // Images become sprites of this file; sprite files open.
    QStringList images;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (is_picture_file(path))
            images << path;
        else
            Open(path);
    }
    if (!images.isEmpty()) Report(AddImages(images));
    image_to_add image;
    if (images.isEmpty() && event->mimeData()->urls().isEmpty() &&
        image_of_mime(*event->mimeData(), "dropped", &image))
        Report(StartAdding({image}));
    event->acceptProposedAction();
}
