// SPDX-License-Identifier: MIT
#include "ViewerWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QInputDialog>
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

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "ExportRun.h"
#include "SpriteCanvas.h"
#include "SpriteSheet.h"
#include "TileDelegate.h"
#include "convert.h"
#include "decode.h"
#include "output_file.h"
#include "png_picture.h"
#include "rgba_image.h"
#include "sprite_saving.h"
#include "sprite_source.h"

namespace {

const char settings_group[] = "window";

QSettings window_settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "Mirvane", "riscos-sprite-viewer");
}

QString text_of(const std::string& s)
{
    return QString::fromStdString(s);
}

// Whether a dropped file is an image to add rather than a file to open: Qt
// reads it, and not as a sprite file.
bool is_picture_file(const QString& path)
{
    const QByteArray format = QImageReader(path).format();
    return !format.isEmpty() && format != "spr" && format != "ff9";
}

// The sprite of `pic` in the smallest exact form, as the command line
// makes it, within the window's memory budget beside the picture itself;
// false with why.
bool sprite_of(const picture& pic, const std::string& name, const std::string& from,
               std::vector<unsigned char>* out, QString* why)
{
    sprite_extent extent;
    made_size(pic, {}, &extent.width, &extent.height);
    const uint64 needed = saving_bytes(extent.width, extent.height) + uint64(pic.image.pixels.size());
    if (const result r = within_budget(extent, needed, in_process_memory_budget, from);
        r.what != outcome::ok) {
        *why = text_of(r.message);
        return false;
    }
    sprite_image sprite;
    if (const result r = make_sprite(pic, {}, name, from, &sprite); r.what != outcome::ok) {
        *why = text_of(r.message);
        return false;
    }
    std::string detail;
    if (!write_sprite(sprite, out, &detail)) {
        *why = text_of(from + ": " + detail);
        return false;
    }
    return true;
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

    fPixel = new QLabel;
    fPixel->setTextFormat(Qt::PlainText);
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
            std::vector<int> rows;
            if (fSheet != nullptr)
                for (const QModelIndex& index : fTiles->selectionModel()->selectedIndexes())
                    rows.push_back(index.row());
            Report(DeleteSprites(rows));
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
    fTiles->setModel(fSheet);
    fTiles->setDragEnabled(true);
    fTiles->setAcceptDrops(true);
    fTiles->setDropIndicatorShown(true);
    fTiles->setDragDropMode(QAbstractItemView::InternalMove);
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
        }
        if (fSheet->rowCount() == 0) {
            ShowMessage(tr("No sprites. Drop or paste images here to add them."));
            return;
        }
        fStack->setCurrentIndex(0);
        if (!fSheet->Problem().isEmpty()) statusBar()->showMessage(fSheet->Problem());
        fTiles->setCurrentIndex(fSheet->index(std::clamp(fWanted, 0, fSheet->rowCount() - 1)));
        fWanted = -1;
        fTiles->setFocus();
    });
    connect(fTiles->selectionModel(), &QItemSelectionModel::currentChanged, this, &ViewerWindow::ShowChosen);
    connect(fSheet, &SpriteSheet::LargeReady, this, [this](int row) {
        if (row != fTiles->currentIndex().row()) return;
        const decoded_large& large = fSheet->Large();
        // A refused sprite shows why, whole, in place of its picture.
        if (large.image.isNull() && !large.refusal.isEmpty()) {
            fCanvas->ShowWords(large.refusal);
            return;
        }
        fCanvas->Show(large.image, large.extent.shape);
        Fit();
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
    if (const QString why = Unchangeable(); !why.isEmpty()) return why;
    sprite_area next = fArea;
    int last = -1;
    for (const QString& path : paths) {
        const std::string file = path.toStdString();
        const std::string name = sprite_name_from(QFileInfo(path).completeBaseName().toStdString());
        picture pic;
        std::vector<unsigned char> bytes;
        std::string why;
        if (!read_whole_file(file, &bytes, &why)) return text_of(file + ": " + why);
        if (is_png(bytes.data(), bytes.size())) {
            if (const result r = read_png_picture(bytes.data(), bytes.size(), file, &pic);
                r.what != outcome::ok)
                return text_of(r.message);
        } else if (!picture_of(QImage(path), 0, &pic)) {
            return tr("%1: not an image that can be read").arg(path);
        }
        std::vector<unsigned char> sprite;
        QString problem;
        if (!sprite_of(pic, name, file, &sprite, &problem)) return problem;
        put_sprite(&next, sprite);
        last = int(find_sprite(next, name));
    }
    if (last < 0) return {};
    Change(std::move(next), last);
    return {};
}

QString ViewerWindow::AddImage(const QImage& image, const QString& name)
{
    if (const QString why = Unchangeable(); !why.isEmpty()) return why;
    picture pic;
    if (!picture_of(image, 0, &pic)) return tr("The image is empty or too large.");
    const std::string fitted = sprite_name_from(name.toStdString());
    std::vector<unsigned char> sprite;
    QString problem;
    if (!sprite_of(pic, fitted, fitted, &sprite, &problem)) return problem;
    sprite_area next = fArea;
    put_sprite(&next, sprite);
    const int at = int(find_sprite(next, fitted));
    Change(std::move(next), at);
    return {};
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
    Reshow(fTiles->currentIndex().row());
    return true;
}

QString ViewerWindow::SaveTo(const QString& path)
{
    if (fSheet == nullptr || !fEditable) return tr("There is no sprite file to save.");
    std::vector<unsigned char> bytes;
    std::string why;
    if (!join_sprite_file(fArea, &bytes, &why)) return text_of(why);
    const std::string target = path.toStdString();
    OutputFile file;
    int error = file.Open(target);
    if (error == 0 && file.Stream().Write(bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        error = file.Stream().LastErrno() != 0 ? file.Stream().LastErrno() : EIO;
    if (error == 0) error = file.Commit();
    if (error != 0) return text_of(fail(outcome::write_failed, target, std::strerror(error)).message);
    fPath = path;
    setWindowModified(false);
    // What an undo would bring back is no longer what the file holds.
    fBeforeModified = true;
    Reshow(fTiles->currentIndex().row());
    return {};
}

void ViewerWindow::Save()
{
    if (fPath.isEmpty()) {
        SaveAs();
        return;
    }
    const QString problem = SaveTo(fPath);
    if (!problem.isEmpty()) QMessageBox::warning(this, tr("Save"), problem);
}

void ViewerWindow::SaveAs()
{
    if (fSheet == nullptr || !fEditable) return;
    const QString path = QFileDialog::getSaveFileName(this, tr("Save sprite file"),
                                                      fPath.isEmpty() ? QStringLiteral("Sprites,ff9") : fPath,
                                                      tr("Sprite files (*,ff9 *.spr);;All files (*)"));
    if (path.isEmpty()) return;
    const QString problem = SaveTo(path);
    if (!problem.isEmpty()) QMessageBox::warning(this, tr("Save"), problem);
}

void ViewerWindow::Paste()
{
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull()) {
        Report(tr("The clipboard holds no image."));
        return;
    }
    // A name no sprite has yet.
    QString name = QStringLiteral("pasted");
    for (int n = 1; find_sprite(fArea, name.toStdString()) >= 0; ++n)
        name = QStringLiteral("pasted%1").arg(n);
    Report(AddImage(image, name));
}

void ViewerWindow::AskRename()
{
    const QModelIndex current = fTiles->currentIndex();
    if (fSheet == nullptr || !current.isValid()) return;
    bool ok = false;
    // The old name as plain text: a name in a file is never markup.
    const QString name =
        QInputDialog::getText(this, tr("Rename sprite"), tr("New name (at most 12 characters):"),
                              QLineEdit::Normal, current.data().toString(), &ok);
    if (ok) Report(RenameSprite(current.row(), name));
}

void ViewerWindow::ShowChosen()
{
    const QModelIndex current = fTiles->currentIndex();
    if (fSheet == nullptr || !current.isValid() || current.row() == fSheet->LargeRow()) return;
    // Decoded whole only now, the one shown before dropped.
    fCanvas->ShowWords(tr("decoding..."));
    fSheet->RequestLarge(size_t(current.row()));
}

void ViewerWindow::Zoom(int steps)
{
    if (!fCanvas->SetZoom(fCanvas->Zoom() + steps) && steps > 0)
        statusBar()->showMessage(too_large_to_show(), 5000);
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
    if (fSheet == nullptr || fSheet->Source() == nullptr) return nullptr;
    if (fExport != nullptr && !fExport->Over()) {
        statusBar()->showMessage(tr("An export is running"), 5000);
        return nullptr;
    }
    export_request request;
    request.path = fSheet->Path().toStdString();
    request.folder = folder.toStdString();
    // Each sprite read from where it lies as the add-on asks for it.
    const std::shared_ptr<const SpriteSource> source = fSheet->Source();
    request.one_sprite = [source](const sprite_entry& entry) -> std::unique_ptr<BPositionIO> {
        return std::make_unique<OneSpriteIO>(*source, entry);
    };
    if (all) {
        for (size_t row = 0; row < fSheet->Count(); ++row) request.sprites.push_back(fSheet->Entry(row));
    } else {
        std::vector<size_t> rows;
        for (const QModelIndex& index : fTiles->selectionModel()->selectedIndexes())
            rows.push_back(size_t(index.row()));
        std::sort(rows.begin(), rows.end());
        for (const size_t row : rows) request.sprites.push_back(fSheet->Entry(row));
    }
    delete fExport;
    fExport = new ExportRun(fTranslator, std::move(request), this);
    return fExport;
}

void ViewerWindow::ChooseAndExport(bool all)
{
    if (fSheet == nullptr || fSheet->Count() == 0) return;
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
    if (isWindowModified()) {
        const auto answer = QMessageBox::question(
            this, tr("Unsaved changes"),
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
    QSettings settings = window_settings();
    settings.beginGroup(settings_group);
    settings.setValue("size", size());
    event->accept();
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event)
{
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
    if (images.isEmpty() && event->mimeData()->hasImage())
        Report(AddImage(qvariant_cast<QImage>(event->mimeData()->imageData()), QStringLiteral("dropped")));
    event->acceptProposedAction();
}
