// SPDX-License-Identifier: MIT
#include "WindowActions.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

#include "HelpMenu.h"
#include "LargeView.h"
#include "PlainText.h"
#include "SpriteCanvas.h"
#include "SpriteDocument.h"
#include "SpriteSheet.h"
#include "TileActions.h"
#include "TileBar.h"
#include "ViewerWindow.h"
#include "sprite_file.h"

// Builds the window's menus and carries out what they ask for. The constructor does all the wiring
// at once, so the window must already have its document, status and tile bar, because signals of
// all three are connected while the menus are built. Most actions come from Make, which clears the
// last status message and then calls a small function; that function forwards to the window, to
// one of its parts or to a method here. The state kept here is the shared edit actions, the sprite
// pop-up and the current export, of which at most one runs at a time.
WindowActions::WindowActions(const AddOn& translator, ViewerWindow* window, QDockWidget* info)
    : QObject(window), fTranslator(translator), fWindow(window), fInfoDock(info)
{
    BuildMenus();
}

// The new action belongs to this object, not to the menu it is put in, so one action can stand in
// several menus. `act` is copied into the connection and may outlive the caller's argument;
// whatever it captures must live as long as this object. An empty `keys` leaves the action without
// a shortcut.
QAction* WindowActions::Make(const QString& text, const std::function<void()>& act,
                             const QList<QKeySequence>& keys)
{
    auto* action = new QAction(text, this);
    action->setShortcuts(keys);
    // What the status bar said of the last action goes first, so that what
    // this one says stays.
    connect(action, &QAction::triggered, this, [this, act] {
        fWindow->Status()->Acted();
        act();
    });
    return action;
}

// The order matters in two places: the paste, add, rename and delete actions must exist before the
// pop-up is filled, since it shows these same objects, and fSpriteMenu must be set before its own
// call to BuildSpriteActions, which compares against it.
void WindowActions::BuildMenus()
{
    // Keys bound as they are written, not by the desktop's scheme: outside
    // GNOME and KDE, Qt's Save As and Quit have none, and Redo no Ctrl+Y.
    QMenu* file = fWindow->menuBar()->addMenu(tr("&File"));
    file->addAction(Make(tr("&Open..."), [this] { ChooseAndOpen(); }, {QKeySequence(QKeySequence::Open)}));
    file->addAction(Make(tr("&Save"), [this] { Save(); }, {QKeySequence(QStringLiteral("Ctrl+S"))}));
    file->addAction(
        Make(tr("Save &as..."), [this] { SaveAs(); }, {QKeySequence(QStringLiteral("Ctrl+Shift+S"))}));
    file->addSeparator();
    file->addAction(Make(tr("&Export chosen as PNG..."), [this] { ChooseAndExport(false); },
                         {QKeySequence(QStringLiteral("Ctrl+E"))}));
    file->addAction(Make(tr("Export &all as PNG..."), [this] { ChooseAndExport(true); }));
    file->addSeparator();
    file->addAction(
        Make(tr("&Close"), [this] { fWindow->close(); }, {QKeySequence(QStringLiteral("Ctrl+W"))}));
    // Each window gets a close event and may refuse it, so quitting goes through the same
    // closeEvent as closing a single window.
    file->addAction(
        Make(tr("&Quit"), [] { QApplication::closeAllWindows(); }, {QKeySequence(QStringLiteral("Ctrl+Q"))}));

    QMenu* edit = fWindow->menuBar()->addMenu(tr("&Edit"));
    // Named after the change they undo and redo ("Undo Rename").
    fUndo = Make(tr("&Undo"), [this] { fWindow->Undo(); }, {QKeySequence(QStringLiteral("Ctrl+Z"))});
    fRedo = Make(tr("&Redo"), [this] { fWindow->Redo(); },
                 {QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
    edit->addAction(fUndo);
    edit->addAction(fRedo);
    connect(fWindow->Document(), &SpriteDocument::HistoryChanged, this, &WindowActions::ShowHistory);
    // The signal only tells of later changes, so the first texts and enabled states are set by
    // hand.
    ShowHistory();
    edit->addSeparator();
    fPaste = Make(tr("&Paste image"), [this] { Paste(); }, {QKeySequence(QStringLiteral("Ctrl+V"))});
    fAddImages = Make(tr("Add &images..."), [this] { ChooseAndAdd(); });
    fRename = Make(tr("Re&name"), [this] { fWindow->StartRename(); }, {QKeySequence(Qt::Key_F2)});
    fDelete = Make(tr("&Delete"),
                   [this] {
                       // DeleteSprites answers with the reason it could not delete, or with
                       // nothing, and that answer goes straight to the status bar.
                       if (fWindow->Sheet() != nullptr)
                           fWindow->Status()->Report(fWindow->DeleteSprites(fWindow->ChosenRows()));
                   },
                   {QKeySequence(Qt::Key_Delete)});
    for (QAction* a : {fPaste, fAddImages}) edit->addAction(a);
    edit->addSeparator();
    for (QAction* a : {fRename, fDelete}) edit->addAction(a);
    edit->addSeparator();
    // As Paint makes a new sprite in the mode of the sprites beside it.
    QAction* match = edit->addAction(tr("&Match this file's mode"));
    match->setCheckable(true);
    match->setToolTip(tr("Pasted and dropped images become sprites of the mode, depth and dots per inch most "
                         "of this file's sprites have, their pixels as they are, in RISC OS's default "
                         "colours, dithered, where they have more colours than that depth holds.\nOff, each "
                         "becomes the smallest sprite that holds it exactly."));
    QSettings settings = ViewerWindow::Settings();
    // Ticked before the connection below is made, so restoring the setting does not write it back.
    // For the same reason the document has to be told the starting value separately. Without a
    // stored value the mode is matched.
    match->setChecked(settings.value(QStringLiteral("window/match_mode"), true).toBool());
    fWindow->Document()->SetMatchingMode(match->isChecked());
    connect(match, &QAction::toggled, this, [this](bool on) {
        fWindow->Document()->SetMatchingMode(on);
        ViewerWindow::Settings().setValue(QStringLiteral("window/match_mode"), on);
    });
    edit->setToolTipsVisible(true);
    BuildViewMenu();
    QMenu* sprite = fWindow->menuBar()->addMenu(tr("&Sprite"));
    BuildSpriteActions(sprite);
    // Set only after the menu bar's copy is filled: BuildSpriteActions tells the two menus apart
    // by this pointer.
    fSpriteMenu = new QMenu(fWindow);
    BuildSpriteActions(fSpriteMenu);
    add_help_menu(fWindow->menuBar(), fWindow);
}

// The text names the change, while CanUndo and CanRedo alone decide whether the action is enabled.
// With an undo text of "Rename" the entry reads "Undo Rename"; with an empty one it falls back to
// plain "Undo".
void WindowActions::ShowHistory()
{
    const SpriteDocument* document = fWindow->Document();
    const QString undo = document->UndoText(), redo = document->RedoText();
    fUndo->setText(undo.isEmpty() ? tr("&Undo") : tr("&Undo %1").arg(undo));
    fRedo->setText(redo.isEmpty() ? tr("&Redo") : tr("&Redo %1").arg(redo));
    fUndo->setEnabled(document->CanUndo());
    fRedo->setEnabled(document->CanRedo());
}

void WindowActions::BuildViewMenu()
{
    QMenu* view = fWindow->menuBar()->addMenu(tr("&View"));
    view->setToolTipsVisible(true);
    view->addAction(Make(tr("Zoom &in"), [this] { fWindow->Large()->Zoom(1); },
                         {QKeySequence(QKeySequence::ZoomIn), QKeySequence(QStringLiteral("Ctrl+="))}));
    view->addAction(
        Make(tr("Zoom &out"), [this] { fWindow->Large()->Zoom(-1); }, {QKeySequence(QKeySequence::ZoomOut)}));
    QAction* fit = Make(tr("Zoom to &fit"), [this] { fWindow->Large()->Fit(); },
                        {QKeySequence(QStringLiteral("Ctrl+0"))});
    fit->setToolTip(tr("The largest whole zoom at which the chosen sprite fits the large view"));
    view->addAction(fit);
    view->addSeparator();
    QMenu* backdrop = view->addMenu(tr("&Transparent pixels"));
    // An action group is exclusive unless told otherwise, so ticking one of the three unticks the
    // others.
    auto* backdrops = new QActionGroup(this);
    QAction* checker = backdrop->addAction(tr("Over a &checkerboard"));
    QAction* colour = backdrop->addAction(tr("Over a c&olour..."));
    QAction* off = backdrop->addAction(tr("&Mask off: the hidden pixels shown"));
    for (QAction* a : {checker, colour, off}) {
        a->setCheckable(true);
        backdrops->addAction(a);
    }
    // setChecked does not emit triggered, so this moves only the tick and leaves the canvas alone.
    // The tick therefore has to agree with the backdrop the canvas starts with.
    checker->setChecked(true);
    // These three actions are not built by Make, so clearing the last status message is connected
    // once for the whole submenu.
    connect(backdrop, &QMenu::triggered, fWindow->Status(), &WindowStatus::Acted);
    connect(checker, &QAction::triggered, this, [this] {
        fWindow->Canvas()->SetBackdrop(SpriteCanvas::Backdrop::Checkerboard, {});
        fWindow->SetMaskOff(false);
    });
    // By the time the dialog opens, the group has already moved the tick to this action, so
    // cancelling must put it back from the real state. The mask is asked first because switching
    // it off leaves the canvas's backdrop as it was: with the mask off over a checkerboard, the
    // tick returns to the mask entry, not to the checkerboard. Restoring the tick triggers
    // nothing.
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
    // The window's one working Ctrl+I. The entries BuildSpriteActions makes for the panel must not
    // claim it too, or Qt finds the key ambiguous and runs neither.
    fInfoDock->toggleViewAction()->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    view->addAction(Make(tr("Filter by &name"),
                         [this] {
                             fWindow->Bar()->Filter()->setFocus();
                             fWindow->Bar()->Filter()->selectAll();
                         },
                         {QKeySequence(QKeySequence::Find)}));
    // The bar's choice of fit or actual size, also from the menu.
    QAction* actual = view->addAction(tr("Tiles at &actual size"));
    actual->setCheckable(true);
    actual->setToolTip(TileBar::ActualSizeTip());
    // The menu entry and the bar's box follow each other: index 1 is actual size, 0 is fit. The
    // two connections do not chase each other endlessly, since setting a tick or an index to the
    // value it already has emits nothing.
    connect(actual, &QAction::toggled, this,
            [this](bool on) { fWindow->Bar()->Scale()->setCurrentIndex(on ? 1 : 0); });
    connect(fWindow->Bar(), &TileBar::ActualSizeChanged, actual, &QAction::setChecked);
}

// Runs once for the menu bar and once for the pop-up, making new export, copy and information
// actions each time. Rename, delete, paste and add are instead the Edit menu's own objects, so
// their enabled state and keys stay the same in both places.
void WindowActions::BuildSpriteActions(QMenu* menu)
{
    menu->addAction(Make(tr("&Export as PNG..."), [this] {
        // Into a folder, named as convert --all names them, as File's
        // export does: the export asks before replacing anything.
        ChooseAndExport(false);
    }));
    QAction* image = Make(tr("&Copy image"), [this] { CopyImage(); }, {QKeySequence(QKeySequence::Copy)});
    QAction* name =
        Make(tr("Copy &name"), [this] { CopyName(); }, {QKeySequence(QStringLiteral("Ctrl+Shift+C"))});
    menu->addAction(image);
    menu->addAction(name);
    // The pop-up holds the Edit menu's own changes to the sprite and the
    // file, with their keys.
    if (menu == fSpriteMenu) {
        menu->addSeparator();
        for (QAction* a : {fRename, fDelete}) menu->addAction(a);
        menu->addSeparator();
        for (QAction* a : {fPaste, fAddImages}) menu->addAction(a);
    }
    menu->addSeparator();
    QAction* info = Make(tr("Show &information"),
                         [this] {
                             fInfoDock->show();
                             fInfoDock->raise();
                         },
                         {QKeySequence(QStringLiteral("Ctrl+I"))});
    menu->addAction(info);
    // The menu bar's copy holds the keys (Ctrl+I as the panel's toggle);
    // the pop-up's only shows them.
    if (menu == fSpriteMenu) {
        // A widget shortcut on a menu does not answer while the focus is elsewhere in the window,
        // so these duplicates display their keys without competing with the menu bar's. The shared
        // edit actions are left out of the loop, as narrowing them would disable their keys in the
        // window too.
        for (QAction* a : {image, name, info}) a->setShortcutContext(Qt::WidgetShortcut);
    } else {
        info->setShortcut({});
    }
}

// Answers null when there is no sheet or no source to read, and also while an earlier export is
// not over; only the latter puts a message in the status bar.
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
    // The count is of the whole sheet, even when few are exported: 3 chosen sprites out of 40 give
    // a count of 40 and a list of 3.
    request.count = sheet->Count();
    // Each sprite read from where it lies as the add-on asks for it.
    request.source = sheet->Source();
    if (all) {
        for (size_t row = 0; row < sheet->Count(); ++row) request.sprites.push_back(sheet->Entry(row));
    } else {
        for (const int row : fWindow->ChosenRows()) request.sprites.push_back(sheet->Entry(size_t(row)));
    }
    // A finished run is kept until the next export starts, so a pointer returned by an earlier
    // call is no longer valid after this.
    delete fExport;
    fExport = new ExportRun(fTranslator, std::move(request), fWindow);
    return fExport;
}

// An empty sheet is turned away before the user is asked for a folder. ExportTo makes its own
// checks after the dialog, during which events are still handled and an export may be running.
void WindowActions::ChooseAndExport(bool all)
{
    if (fWindow->Sheet() == nullptr || fWindow->Sheet()->Count() == 0) return;
    const QString folder = QFileDialog::getExistingDirectory(fWindow, tr("Export into"), Folder());
    if (folder.isEmpty()) return;
    ExportTo(folder, all);
}

void WindowActions::StopExport()
{
    // The run is only told to cancel and is not deleted here; until it reports being over,
    // ExportTo goes on refusing a new one.
    if (fExport != nullptr) fExport->Cancel();
}

// Copies the picture already decoded for the large view instead of decoding again. That picture
// may still be of another row just after the choice changes, so the rows are compared first. A
// different row, or a null image with no refusal, is reported as still being decoded; a null image
// with a refusal is reported with that reason.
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

// Needs only the sheet's entry, so a name can be copied before its sprite is decoded or when
// decoding was refused.
void WindowActions::CopyName()
{
    const int row = fWindow->ChosenRow();
    if (row < 0) return;
    copy_name(text_of(printable_name(fWindow->Sheet()->Entry(size_t(row)).name)));
}
