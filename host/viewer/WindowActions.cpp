// SPDX-License-Identifier: MIT
#include "WindowActions.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>

#include <SpriteType.h>

#include "HelpMenu.h"
#include "LargeView.h"
#include "PlainText.h"
#include "SpriteCanvas.h"
#include "SpriteDocument.h"
#include "SpriteSheet.h"
#include "TileActions.h"
#include "TileBar.h"
#include "ViewerWindow.h"
#include "sprite_area.h"
#include "sprite_file.h"
#include "sprite_saving.h"

namespace {

// The file dialogs' choice of sprite files, "Sprite files (*,ff9 ...)".
QString sprite_files_filter()
{
    QStringList patterns;
    for (const char* ending : sprite_endings) patterns << QStringLiteral("*") + QLatin1String(ending);
    return WindowActions::tr("Sprite files (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

WindowActions::WindowActions(const AddOn& translator, ViewerWindow* window, QDockWidget* info)
    : QObject(window), fTranslator(translator), fWindow(window), fInfoDock(info)
{
    BuildMenus();
}

void WindowActions::BuildMenus()
{
    QMenu* file = fWindow->menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Open..."), this, &WindowActions::ChooseAndOpen, QKeySequence::Open);
    file->addAction(tr("&Save"), this, &WindowActions::Save, QKeySequence::Save);
    file->addAction(tr("Save &as..."), this, &WindowActions::SaveAs, QKeySequence::SaveAs);
    file->addSeparator();
    file->addAction(
        tr("&Export chosen as PNG..."), this, [this] { ChooseAndExport(false); },
        QKeySequence(QStringLiteral("Ctrl+E")));
    file->addAction(tr("Export &all as PNG..."), this, [this] { ChooseAndExport(true); });
    file->addSeparator();
    file->addAction(tr("&Close"), fWindow, &QWidget::close, QKeySequence::Close);
    file->addAction(tr("&Quit"), qApp, &QApplication::closeAllWindows, QKeySequence::Quit);
    QMenu* edit = fWindow->menuBar()->addMenu(tr("&Edit"));
    edit->addAction(
        tr("&Undo"), this, [this] { fWindow->Undo(); }, QKeySequence::Undo);
    edit->addSeparator();
    edit->addAction(tr("&Paste image"), this, &WindowActions::Paste, QKeySequence::Paste);
    edit->addAction(tr("&Rename..."), this, &WindowActions::AskRename, QKeySequence(Qt::Key_F2));
    edit->addAction(
        tr("&Delete"), this,
        [this] {
            if (fWindow->Sheet() != nullptr)
                fWindow->Status()->Report(fWindow->DeleteSprites(fWindow->ChosenRows()));
        },
        QKeySequence::Delete);
    BuildViewMenu();
    QMenu* sprite = fWindow->menuBar()->addMenu(tr("&Sprite"));
    BuildSpriteActions(sprite);
    fSpriteMenu = new QMenu(fWindow);
    BuildSpriteActions(fSpriteMenu);
    add_help_menu(fWindow->menuBar(), fWindow);
}

void WindowActions::BuildViewMenu()
{
    QMenu* view = fWindow->menuBar()->addMenu(tr("&View"));
    view->addAction(
        tr("Zoom &in"), this, [this] { fWindow->Large()->Zoom(1); }, QKeySequence::ZoomIn);
    // Ctrl+= as well: on most keyboards + needs Shift.
    auto* in_too = new QAction(this);
    in_too->setShortcut(QKeySequence(QStringLiteral("Ctrl+=")));
    connect(in_too, &QAction::triggered, this, [this] { fWindow->Large()->Zoom(1); });
    fWindow->addAction(in_too);
    view->addAction(
        tr("Zoom &out"), this, [this] { fWindow->Large()->Zoom(-1); }, QKeySequence::ZoomOut);
    view->addAction(
        tr("&Fit"), this, [this] { fWindow->Large()->Fit(); }, QKeySequence(QStringLiteral("Ctrl+0")));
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
        fWindow->Canvas()->SetBackdrop(SpriteCanvas::Backdrop::Checkerboard, {});
        fWindow->SetMaskOff(false);
    });
    connect(colour, &QAction::triggered, this, [this, checker, off] {
        const QColor chosen =
            QColorDialog::getColor(fWindow->palette().color(QPalette::Window), fWindow, tr("Background"));
        if (chosen.isValid()) {
            fWindow->Canvas()->SetBackdrop(SpriteCanvas::Backdrop::Colour, chosen);
            fWindow->SetMaskOff(false);
        } else {
            // Nothing chosen: as it was (a colour already chosen stays).
            if (fWindow->MaskOff())
                off->setChecked(true);
            else if (fWindow->Canvas()->CurrentBackdrop() == SpriteCanvas::Backdrop::Checkerboard)
                checker->setChecked(true);
        }
    });
    connect(off, &QAction::triggered, this, [this] { fWindow->SetMaskOff(true); });
    view->addAction(fInfoDock->toggleViewAction());
    fInfoDock->toggleViewAction()->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    view->addAction(
        tr("Filter by &name"), this,
        [this] {
            fWindow->Bar()->Filter()->setFocus();
            fWindow->Bar()->Filter()->selectAll();
        },
        QKeySequence::Find);
    // The bar's choice of fit or actual size, also from the menu.
    QAction* actual = view->addAction(tr("Tiles at &actual size"));
    actual->setCheckable(true);
    connect(actual, &QAction::toggled, this,
            [this](bool on) { fWindow->Bar()->Scale()->setCurrentIndex(on ? 1 : 0); });
    connect(fWindow->Bar(), &TileBar::ActualSizeChanged, actual, &QAction::setChecked);
}

void WindowActions::BuildSpriteActions(QMenu* menu)
{
    menu->addAction(tr("&Export as PNG..."), this, [this] {
        // Into a folder, named as convert --all names them, as File's
        // export does: the export asks before replacing anything.
        ChooseAndExport(false);
    });
    QAction* image = menu->addAction(tr("&Copy image"), this, &WindowActions::CopyImage);
    image->setShortcut(QKeySequence::Copy);
    QAction* name = menu->addAction(tr("Copy &name"), this, &WindowActions::CopyName);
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

QString WindowActions::Folder() const
{
    const SpriteSheet* sheet = fWindow->Sheet();
    return sheet != nullptr ? QFileInfo(sheet->Path()).absolutePath() : QString();
}

void WindowActions::ChooseAndOpen()
{
    const QStringList paths =
        QFileDialog::getOpenFileNames(fWindow, tr("Open sprite files"), Folder(), sprite_files_filter());
    for (const QString& path : paths) fWindow->Open(path);
}

ExportRun* WindowActions::ExportTo(const QString& folder, bool all)
{
    const SpriteSheet* sheet = fWindow->Sheet();
    if (sheet == nullptr || sheet->Source() == nullptr) return nullptr;
    if (fExport != nullptr && !fExport->Over()) {
        fWindow->Status()->showMessage(tr("An export is running"), 5000);
        return nullptr;
    }
    export_request request;
    request.path = sheet->Path().toStdString();
    request.folder = folder.toStdString();
    request.count = sheet->Count();
    // Each sprite read from where it lies as the add-on asks for it.
    request.source = sheet->Source();
    if (all) {
        for (size_t row = 0; row < sheet->Count(); ++row) request.sprites.push_back(sheet->Entry(row));
    } else {
        for (const int row : fWindow->ChosenRows()) request.sprites.push_back(sheet->Entry(size_t(row)));
    }
    delete fExport;
    fExport = new ExportRun(fTranslator, std::move(request), fWindow);
    return fExport;
}

void WindowActions::ChooseAndExport(bool all)
{
    if (fWindow->Sheet() == nullptr || fWindow->Sheet()->Count() == 0) return;
    const QString folder = QFileDialog::getExistingDirectory(fWindow, tr("Export into"), Folder());
    if (folder.isEmpty()) return;
    ExportTo(folder, all);
}

void WindowActions::StopExport()
{
    if (fExport != nullptr) fExport->Cancel();
}

void WindowActions::CopyImage()
{
    const int row = fWindow->ChosenRow();
    if (row < 0) return;
    const SpriteSheet* sheet = fWindow->Sheet();
    // The chosen sprite is the one the large view decodes whole.
    const decoded_large* large = row == sheet->LargeRow() ? &sheet->Large() : nullptr;
    if (large == nullptr || large->image.isNull()) {
        // Said, not silently left as it was: the clipboard keeps what it had.
        fWindow->Status()->showMessage(large == nullptr || large->refusal.isEmpty()
                                           ? tr("Nothing to copy yet: the sprite is being decoded")
                                           : tr("Nothing to copy: %1").arg(large->refusal),
                                       5000);
        return;
    }
    copy_image(large->image);
    fWindow->Status()->showMessage(
        tr("Copied the picture of %1").arg(text_of(printable_name(sheet->Entry(size_t(row)).name))), 3000);
}

void WindowActions::CopyName()
{
    const int row = fWindow->ChosenRow();
    if (row < 0) return;
    copy_name(text_of(printable_name(fWindow->Sheet()->Entry(size_t(row)).name)));
}

void WindowActions::Save()
{
    SpriteDocument* document = fWindow->Document();
    const QString path = document->Path();
    if (path.isEmpty()) {
        SaveAs();
        return;
    }
    // As an editor asks: another program's change is never dropped unasked.
    if (document->ChangedOnDisk()) {
        QMessageBox box(QMessageBox::Warning, tr("Save"), QString(), QMessageBox::Cancel, fWindow);
        box.setTextFormat(Qt::PlainText);
        box.setText(tr("%1 has changed on disk since it was read.").arg(QFileInfo(path).fileName()));
        box.setInformativeText(tr("Overwrite it with the changes made here, or reload it and lose them?"));
        QPushButton* overwrite = box.addButton(tr("&Overwrite"), QMessageBox::DestructiveRole);
        QPushButton* reload = box.addButton(tr("&Reload"), QMessageBox::ResetRole);
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        if (box.clickedButton() == reload) {
            fWindow->Reload();
            return;
        }
        if (box.clickedButton() != overwrite) return;
        // What stands there now is what is overwritten.
        document->TakeDiskState();
    }
    const QString problem = document->SaveTo(path);
    if (!problem.isEmpty()) ask_plainly(fWindow, QMessageBox::Warning, tr("Save"), problem, QMessageBox::Ok);
}

void WindowActions::SaveAs()
{
    SpriteDocument* document = fWindow->Document();
    if (fWindow->Sheet() == nullptr || !document->Editable()) return;
    const QString path = QFileDialog::getSaveFileName(
        fWindow, tr("Save sprite file"),
        document->Path().isEmpty() ? QStringLiteral("Sprites,ff9") : document->Path(), sprite_files_filter());
    if (path.isEmpty()) return;
    const QString problem = document->SaveTo(path);
    if (!problem.isEmpty()) ask_plainly(fWindow, QMessageBox::Warning, tr("Save"), problem, QMessageBox::Ok);
}

void WindowActions::Paste()
{
    // A name no sprite has yet.
    QString name = QStringLiteral("pasted");
    for (int n = 1; find_sprite(fWindow->Document()->Area(), name.toStdString()) >= 0; ++n)
        name = QStringLiteral("pasted%1").arg(n);
    // The clipboard's bytes, not its decoded image: judged, then decoded
    // away from the window.
    image_to_add image;
    const QMimeData* held = QApplication::clipboard()->mimeData();
    if (held == nullptr || !image_of_mime(*held, sprite_name_from(name.toStdString()), &image)) {
        fWindow->Status()->Report(tr("The clipboard holds no image."));
        return;
    }
    fWindow->Status()->Report(fWindow->Document()->StartAdding({image}));
}

void WindowActions::AskRename()
{
    // The sheet's row: through a filter or a sort the tile's row is another.
    const int row = fWindow->ChosenRow();
    if (row < 0) return;
    bool ok = false;
    // The old name as plain text: a name in a file is never markup.
    const QString name =
        QInputDialog::getText(fWindow, tr("Rename sprite"), tr("New name (at most 12 characters):"),
                              QLineEdit::Normal, fWindow->Sheet()->index(row).data().toString(), &ok);
    if (ok) fWindow->Status()->Report(fWindow->RenameSprite(row, name));
}
