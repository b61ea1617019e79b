// SPDX-License-Identifier: MIT
// The window's actions that ask for files and save them: Open, Save, Save
// as, Paste and Add images, with the dialogs they ask through.
#include "WindowActions.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <SpriteType.h>

#include "PlainText.h"
#include "SpriteDocument.h"
#include "SpriteSheet.h"
#include "ViewerWindow.h"
#include "sprite_area.h"
#include "sprite_file.h"

namespace {

// The file dialogs' choice of sprite files, "Sprite files (*,ff9 ...)".
QString sprite_files_filter()
{
    QStringList patterns;
    for (const char* ending : sprite_endings) patterns << QStringLiteral("*") + QLatin1String(ending);
    return WindowActions::tr("Sprite files (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

// `base`, or it with a number, so that no sprite of `area` has the name.
std::string unused_name(const sprite_area& area, const std::string& base)
{
    std::string name = base;
    for (int n = 1; find_sprite(area, name) >= 0; ++n) {
        const std::string number = std::to_string(n);
        name = base.substr(0, std::min(base.size(), size_t(SPRITE_NAME_SIZE) - number.size())) + number;
    }
    return name;
}

} // namespace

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
    const QMimeData* held = QApplication::clipboard()->mimeData();
    if (held == nullptr) {
        fWindow->Status()->Report(tr("The clipboard holds no image."));
        return;
    }
    // Picture files copied in a file manager are added as dropped ones are;
    // what is no regular file (a pipe would hold the window) is none.
    QStringList files;
    for (const QUrl& url : held->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile() &&
            !QImageReader::imageFormat(url.toLocalFile()).isEmpty())
            files << url.toLocalFile();
    image_to_add image;
    if (files.isEmpty() && !image_of_mime(*held, {}, &image)) {
        fWindow->Status()->Report(tr("The clipboard holds no image."));
        return;
    }
    if (!files.isEmpty()) {
        fWindow->Status()->Report(fWindow->AddImages(files));
        return;
    }
    // Named after the picture's address where it has one, else "pasted":
    // a name no sprite has yet, so that a paste never replaces one.
    const std::string base = picture_name_of(*held);
    image.name = image.label = unused_name(fWindow->Document()->Area(), base.empty() ? "pasted" : base);
    fWindow->Status()->Report(fWindow->Document()->StartAdding({image}));
}

void WindowActions::ChooseAndAdd()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QStringList paths =
        QFileDialog::getOpenFileNames(fWindow, tr("Add images"), Folder(),
                                      tr("Images (%1);;All files (*)").arg(patterns.join(QLatin1Char(' '))));
    if (!paths.isEmpty()) fWindow->Status()->Report(fWindow->AddImages(paths));
}
