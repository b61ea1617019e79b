// SPDX-License-Identifier: MIT
#include "ViewerWindow.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QUrl>

#include <SpriteType.h>

#include <algorithm>
#include <cmath>

#include "InfoPanel.h"
#include "PlainText.h"
#include "SpriteCanvas.h"
#include "SpriteSheet.h"
#include "TileBar.h"
#include "ZoomSteps.h"

namespace {

// Runs one window of the viewer: a sprite file as tiles beside one sprite drawn large, with
// editing, a single undo, saving and export. An edit builds a new sprite_area and gives it to
// Change; Reshow joins it into bytes for the sheet, whose Listed signal chooses a tile again. A
// chosen tile goes through ShowChosen to the sheet's RequestLarge, and LargeReady brings the
// picture back to ShowLarge. Rows handed between the methods are the sheet's, never the tiles',
// which a filter or sort may renumber.
const char settings_group[] = "window";

// Whether a dropped file is an image to add rather than a file to open: Qt
// reads it, and not as a sprite file. Only a regular file is read here: a
// pipe would hold the window.
bool is_picture_file(const QString& path)
{
    if (!QFileInfo(path).isFile()) return false;
    const QByteArray format = QImageReader(path).format();
    return !format.isEmpty() && !is_sprite_word(format.constData());
}

} // namespace

ViewerWindow::ViewerWindow(const AddOn& translator, QWidget* parent)
    : QMainWindow(parent), fTranslator(translator)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    setWindowTitle(tr("RISC OS sprites"));

    fDocument = new SpriteDocument(this);
    fBrowser = new TileBrowser(translator);
    fLarge = new LargeView(translator);
    auto* split = new QSplitter;
    split->addWidget(fBrowser);
    split->addWidget(fLarge);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    fMessage = new QLabel;
    // Names come from files: never markup.
    fMessage->setTextFormat(Qt::PlainText);
    fMessage->setAlignment(Qt::AlignCenter);
    fMessage->setWordWrap(true);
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

    fStatus = new WindowStatus;
    setStatusBar(fStatus);

    fActions = new WindowActions(translator, this, fInfoDock);
    fBrowser->SetMenu(fActions->SpriteMenu());
    fBrowser->SetRename([this](int row, const QString& name) { return RenameSprite(row, name); });
    // Enter shows the sprite large and fitted; the tiles keep the keys, so
    // that the arrows go on choosing.
    connect(fBrowser, &TileBrowser::Activated, this, [this] {
        ShowChosen();
        fLarge->Fit();
    });
    // Choosing another tile or filtering them is the next action: what the
    // status bar said of the last no longer holds.
    connect(fBrowser, &TileBrowser::ChosenChanged, this, [this] {
        fStatus->Acted();
        ShowChosen();
    });
    connect(fBrowser, &TileBrowser::ShownChanged, this, [this] {
        fStatus->Acted();
        UpdateFileText();
        // With none chosen, the words in the large view follow the filter.
        if (ChosenRow() < 0) ShowChosen();
    });
    connect(fBrowser, &TileBrowser::Said, fStatus, &WindowStatus::Say);
    // Escape from the large view back to the tiles.
    auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), fLarge);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, Tiles(), [this] { Tiles()->setFocus(); });
    fStatus->ShowZoom(zoom_ratio(Canvas()->Zoom()));
    connect(fLarge, &LargeView::ZoomChanged, fStatus, &WindowStatus::ShowZoom);
    connect(fLarge, &LargeView::Pointed, fStatus, &WindowStatus::ShowPixel);
    connect(fLarge, &LargeView::Said, fStatus, &WindowStatus::Say);
    connect(fLarge, &LargeView::Showing, this, &ViewerWindow::ShowInfo);
    connect(fDocument, &SpriteDocument::Changed, this, &ViewerWindow::ShowChange);
    connect(fDocument, &SpriteDocument::ModifiedChanged, this, &QWidget::setWindowModified);
    connect(fDocument, &SpriteDocument::Problem, fStatus, &WindowStatus::Report);
    connect(fDocument, &SpriteDocument::Busy, fStatus, &WindowStatus::ShowBusy);

    // The size the user last gave a window, within the screen; else one
    // for the screen, made again for the sprites once they are listed.
    QSettings settings = Settings();
    settings.beginGroup(settings_group);
    const QSize kept = settings.value("size").toSize();
    fSizeKept = kept.isValid();
    const QRect screen = Screen();
    if (fSizeKept) {
        resize(ClampedSize(kept, screen));
    } else {
        fAsked = FirstSize(screen, 0, QSize()).expandedTo(minimumSizeHint());
        resize(fAsked);
    }
}

QSettings ViewerWindow::Settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "Mirvane", "riscos-sprite-viewer");
}

QRect ViewerWindow::Screen() const
{
    const QScreen* screen = isVisible() ? this->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QSize ViewerWindow::FirstSize(const QRect& screen, int count, const QSize& tile)
{
    // The tiles in a few columns and rows, as many as the sprites fill,
    // the large view as wide beside them and the panel: a good part of
    // the screen, more of it for more sprites, never all of it.
    constexpr int panel = 300, bar = 70, chrome = 80, scroll = 24;
    const QSize one = tile.isValid() ? tile : QSize(132, 165);
    const int columns = std::clamp(int(std::ceil(std::sqrt(double(std::max(count, 1))))), 2, 6);
    const int lines = std::clamp((count + columns - 1) / columns, 1, 5);
    const int tiles = columns * one.width() + scroll;
    const QSize wanted(2 * tiles + panel, lines * one.height() + bar + chrome);
    const QSize least(int(screen.width() * 0.55), int(screen.height() * 0.6));
    const QSize most(int(screen.width() * 0.85), int(screen.height() * 0.85));
    return ClampedSize(wanted.expandedTo(least).boundedTo(most), screen);
}

void ViewerWindow::FitToSprites()
{
    if (fSizeKept || fSized || fSheet == nullptr || fSheet->rowCount() == 0) return;
    fSized = true;
    const QRect screen = Screen();
    fAsked = FirstSize(screen, fSheet->rowCount(), Tiles()->sizeHintForIndex(Tiles()->model()->index(0, 0)))
                 .expandedTo(minimumSize());
    if (fAsked == size()) return;
    resize(fAsked);
    // Grown where it was placed: moved back onto the screen, frame and all.
    if (!isVisible()) return;
    const QSize frame = frameGeometry().size() - geometry().size();
    const QRect whole(frameGeometry().topLeft(), fAsked + frame);
    move(std::clamp(whole.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - whole.width())),
         std::clamp(whole.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - whole.height())));
}

void ViewerWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Sized by the user: kept, and remembered for the next window.
    if (isVisible() && !fAsked.isEmpty() && event->size() != fAsked && event->oldSize().isValid())
        fSizeKept = true;
}

// Fits a remembered size to the screen. With 1024 by 768 available the room is 984 by 728: 900 by
// 600 stays as it is, 2000 by 100 becomes 984 by 200. An invalid size gives the whole room.
QSize ViewerWindow::ClampedSize(const QSize& wanted, const QRect& screen)
{
    // Room for the window's frame, which the size leaves out.
    constexpr int frame = 40, smallest = 200;
    // The room itself never falls below the smallest size, so the two bounds applied next cannot
    // contradict each other on a tiny screen.
    const QSize room(std::max(smallest, screen.width() - frame), std::max(smallest, screen.height() - frame));
    return wanted.isValid() ? wanted.boundedTo(room).expandedTo(QSize(smallest, smallest)) : room;
}

// Defined here, where QTemporaryDir is a complete type, as destroying fDragDir needs. Its folder,
// with the PNG files dragged out, goes with the window.
ViewerWindow::~ViewerWindow() = default;

ViewerWindow* ViewerWindow::Open(const QString& path)
{
    if (fSheet != nullptr) {
        auto* other = new ViewerWindow(fTranslator);
        other->show();
        return other->Open(path);
    }
    fDocument->Open(path);
    Attach(new SpriteSheet(fTranslator, this));
    ShowTitle();
    ShowMessage(tr("Reading %1...").arg(QFileInfo(path).fileName()));
    fSheet->Open(path);
    return this;
}

void ViewerWindow::Attach(SpriteSheet* sheet)
{
    fSheet = sheet;
    fDocument->SetSheet(sheet);
    fBrowser->SetSheet(sheet);
    fLarge->SetSheet(sheet);
    connect(fSheet, &SpriteSheet::Progress, fStatus, &WindowStatus::ShowProgress);
    connect(fSheet, &SpriteSheet::Failed, this, [this](const QString& why) {
        fStatus->HideProgress();
        ShowMessage(why);
    });
    connect(fSheet, &SpriteSheet::Listed, this, &ViewerWindow::Listed);
    connect(fSheet, &SpriteSheet::LargeReady, this, [this](int row) {
        if (row == ChosenRow()) fLarge->Arrived(row);
    });
    connect(fSheet, &SpriteSheet::MoveWanted, this,
            [this](const std::vector<int>& rows, int to) { fStatus->Report(MoveSprites(rows, to)); });
}

void ViewerWindow::Listed()
{
    fStatus->HideProgress();
    if (fSheet->rowCount() == 0) {
        ShowMessage(tr("No sprites. Drop or paste images here to add them."));
        return;
    }
    fStack->setCurrentIndex(0);
    // Half the room each for the tiles and the large view, whatever the
    // tile bar asks for: when the file first shows, not after each change.
    auto* split = qobject_cast<QSplitter*>(fStack->currentWidget());
    if (split != nullptr && !fSplit) {
        // In proportion: the window may be growing to fit the sprites.
        split->setSizes({1 << 16, 1 << 16});
        fSplit = true;
    }
    FitToSprites();
    fLarge->Forget();
    // The sprite the change was made to, or the first tile when that one
    // is filtered out or none is wanted.
    fBrowser->ChooseListed(fWanted);
    fWanted = -1;
    if (!fSheet->Problem().isEmpty()) fStatus->showMessage(fSheet->Problem());
    UpdateFileText();
    fBrowser->UpdateSharedZoom();
}

void ViewerWindow::ShowChange(std::shared_ptr<const std::vector<unsigned char>> bytes, int current)
{
    if (current == SpriteDocument::chosen_row) current = ChosenRow();
    if (fSheet == nullptr) Attach(new SpriteSheet(fTranslator, this));
    fWanted = current;
    fSheet->Show(std::move(bytes), fDocument->Path());
    ShowTitle();
}

void ViewerWindow::Reload()
{
    if (fSheet == nullptr || fDocument->Path().isEmpty()) return;
    fDocument->Forget();
    ShowMessage(tr("Reading %1...").arg(QFileInfo(fDocument->Path()).fileName()));
    fSheet->Open(fDocument->Path());
}

void ViewerWindow::ShowChosen(bool fit)
{
    if (ChosenRow() >= 0) {
        fLarge->ShowRow(ChosenRow(), fit);
        return;
    }
    // The filter hides every tile: the large view and the panel tell of none.
    const QString filter = Bar()->Filter()->text();
    fLarge->ShowNone(fSheet != nullptr && fSheet->rowCount() > 0 && !filter.isEmpty()
                         ? tr("No sprite's name holds \"%1\".").arg(filter)
                         : QString());
}

void ViewerWindow::ShowInfo(int row)
{
    if (row < 0 || fSheet->Source() == nullptr) {
        // Emptied, the panel keeps its width: the window is not laid out anew.
        if (fInfo->isVisible()) fInfo->setMinimumWidth(fInfo->width());
        fInfo->Clear();
        return;
    }
    fInfo->setMinimumWidth(0);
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

QString ViewerWindow::FileName() const
{
    return fDocument->Path().isEmpty() ? tr("Untitled") : QFileInfo(fDocument->Path()).fileName();
}

void ViewerWindow::ShowTitle()
{
    setWindowTitle(FileName() + "[*] - " + tr("RISC OS sprites"));
}

void ViewerWindow::UpdateFileText()
{
    fStatus->ShowFile(fSheet, fBrowser->ShownCount());
}

QString ViewerWindow::Message() const
{
    // Page 1 is the message page; while the tiles show, the old text still in the label is not
    // reported.
    return fStack->currentIndex() == 1 ? fMessage->text() : QString();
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
            this, QMessageBox::Question, tr("Unsaved changes"), tr("Save the changes to %1?").arg(FileName()),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        if (answer == QMessageBox::Cancel) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Save) {
            fActions->Save();
            if (isWindowModified()) {
                event->ignore();
                return;
            }
        }
    }
    if (fSheet != nullptr) fSheet->Cancel();
    fActions->StopExport();
    fDocument->Cancel();
    QSettings settings = Settings();
    settings.beginGroup(settings_group);
    if (fSizeKept) settings.setValue("size", size());
    event->accept();
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // A tile dragged from this window is no image to add.
    if (event->source() == Tiles()) return;
    if (event->mimeData()->hasUrls() || event->mimeData()->hasImage()) event->acceptProposedAction();
}

void ViewerWindow::dropEvent(QDropEvent* event)
{
    // Images become sprites of this file; sprite files open.
    QStringList images;
    bool files = false;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        files = true;
        const QString path = url.toLocalFile();
        if (is_picture_file(path))
            images << path;
        else
            Open(path);
    }
    if (!images.isEmpty()) fStatus->Report(AddImages(images));
    // A picture from a web page: named after its address.
    image_to_add image;
    const std::string name = picture_name_of(*event->mimeData());
    if (!files && image_of_mime(*event->mimeData(), name.empty() ? "dropped" : name, &image))
        fStatus->Report(fDocument->StartAdding({image}));
    event->acceptProposedAction();
}
