// SPDX-License-Identifier: MIT
#include "ViewerWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QUrl>

#include "ExportRun.h"
#include "SpriteCanvas.h"
#include "SpriteSheet.h"
#include "TileDelegate.h"

namespace {

const char settings_group[] = "window";

QSettings window_settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "Mirvane", "riscos-sprite-viewer");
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
    fTiles->setItemDelegate(new TileDelegate(fTiles));
    fTiles->setLayoutMode(QListView::Batched);

    fCanvas = new SpriteCanvas;
    fScroll = new QScrollArea;
    fScroll->setWidget(fCanvas);
    fScroll->setAlignment(Qt::AlignCenter);
    fScroll->setBackgroundRole(QPalette::Dark);

    auto* split = new QSplitter;
    split->addWidget(fTiles);
    split->addWidget(fScroll);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({1, 1});

    fMessage = new QLabel;
    fMessage->setAlignment(Qt::AlignCenter);
    fMessage->setWordWrap(true);
    fMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fStack = new QStackedWidget;
    fStack->addWidget(split);
    fStack->addWidget(fMessage);
    setCentralWidget(fStack);
    ShowMessage(tr("Open a sprite file (Ctrl+O) or drop one here."));

    fPixel = new QLabel;
    fProgress = new QProgressBar;
    fProgress->setMaximumWidth(200);
    fProgress->hide();
    statusBar()->addWidget(fPixel, 1);
    statusBar()->addPermanentWidget(fProgress);

    BuildMenus();
    connect(fTiles, &QListView::activated, this, [this] {
        ShowChosen();
        fCanvas->setFocus();
    });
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
    resize(settings.value("size", QSize(900, 600)).toSize());
}

ViewerWindow::~ViewerWindow() = default;

void ViewerWindow::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Open..."), this, &ViewerWindow::ChooseAndOpen, QKeySequence::Open);
    file->addAction(
        tr("&Export chosen as PNG..."), this, [this] { ChooseAndExport(false); }, QKeySequence::Save);
    file->addAction(tr("Export &all as PNG..."), this, [this] { ChooseAndExport(true); });
    file->addSeparator();
    file->addAction(tr("&Close"), this, &QWidget::close, QKeySequence::Close);
    file->addAction(tr("&Quit"), qApp, &QApplication::closeAllWindows, QKeySequence::Quit);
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
}

ViewerWindow* ViewerWindow::Open(const QString& path)
{
    if (fSheet != nullptr) {
        auto* other = new ViewerWindow(fTranslator);
        other->show();
        return other->Open(path);
    }
    fSheet = new SpriteSheet(fTranslator, this);
    setWindowTitle(QFileInfo(path).fileName() + " - " + tr("RISC OS sprites"));
    fTiles->setModel(fSheet);
    ShowMessage(tr("Reading %1...").arg(QFileInfo(path).fileName()));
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
    connect(fSheet, &SpriteSheet::Loaded, this, [this] {
        fProgress->hide();
        fStack->setCurrentIndex(0);
        if (!fSheet->Problem().isEmpty()) statusBar()->showMessage(fSheet->Problem());
        fTiles->setCurrentIndex(fSheet->index(0));
        fTiles->setFocus();
    });
    connect(fTiles->selectionModel(), &QItemSelectionModel::currentChanged, this, &ViewerWindow::ShowChosen);
    connect(fSheet, &SpriteSheet::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        const int row = fTiles->currentIndex().row();
        if (row >= from.row() && row <= to.row()) ShowChosen();
    });
    fSheet->Open(path);
    return this;
}

void ViewerWindow::ShowChosen()
{
    const QModelIndex current = fTiles->currentIndex();
    if (fSheet == nullptr || !current.isValid()) return;
    const sheet_sprite& s = fSheet->Sprites()[size_t(current.row())];
    if (s.image.isNull() && !s.refusal.isEmpty()) {
        if (fCanvas->Words() != s.refusal) fCanvas->ShowWords(s.refusal);
        return;
    }
    if (s.image.cacheKey() == fCanvas->Image().cacheKey() && !s.image.isNull()) return;
    fCanvas->Show(s.image, s.extent.shape);
    Fit();
}

void ViewerWindow::Zoom(int steps)
{
    fCanvas->SetZoom(fCanvas->Zoom() + steps);
}

void ViewerWindow::Fit()
{
    fCanvas->SetZoom(fCanvas->ZoomToFit(fScroll->viewport()->size()));
}

void ViewerWindow::ChooseAndOpen()
{
    const QStringList paths = QFileDialog::getOpenFileNames(this, tr("Open sprite files"), QString(),
                                                            tr("Sprite files (*,ff9 *.spr);;All files (*)"));
    for (const QString& path : paths) Open(path);
}

ExportRun* ViewerWindow::ExportTo(const QString& folder, bool all)
{
    if (fSheet == nullptr || fSheet->Data() == nullptr) return nullptr;
    if (fExport != nullptr && !fExport->Over()) {
        statusBar()->showMessage(tr("An export is running"), 5000);
        return nullptr;
    }
    export_request request;
    request.path = fSheet->Path().toStdString();
    request.folder = folder.toStdString();
    request.count = fSheet->Sprites().size();
    const auto bytes = fSheet->Data();
    request.one_sprite = [bytes](const sprite_entry& entry) { return one_sprite_file(bytes->data(), entry); };
    if (all) {
        for (const sheet_sprite& s : fSheet->Sprites()) request.sprites.push_back(s.entry);
    } else {
        std::vector<size_t> rows;
        for (const QModelIndex& index : fTiles->selectionModel()->selectedIndexes())
            rows.push_back(size_t(index.row()));
        std::sort(rows.begin(), rows.end());
        for (const size_t row : rows) request.sprites.push_back(fSheet->Sprites()[row].entry);
    }
    delete fExport;
    fExport = new ExportRun(fTranslator, std::move(request), this);
    return fExport;
}

void ViewerWindow::ChooseAndExport(bool all)
{
    if (fSheet == nullptr || fSheet->Sprites().empty()) return;
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Export into"));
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
    if (fSheet != nullptr) fSheet->Cancel();
    if (fExport != nullptr) fExport->Cancel();
    QSettings settings = window_settings();
    settings.beginGroup(settings_group);
    settings.setValue("size", size());
    event->accept();
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ViewerWindow::dropEvent(QDropEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) Open(url.toLocalFile());
    event->acceptProposedAction();
}
