// SPDX-License-Identifier: MIT
#include "ExportRun.h"

#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>

namespace {

// Longer than this and the progress shows.
constexpr int progress_after_ms = 400;
constexpr int status_ms = 5000;

// Returns a box with no buttons, not yet shown; the caller adds its buttons and calls open. It
// deletes itself once closed, so a caller keeps it in a QPointer, as fBox is, which then turns
// null.
QMessageBox* plain_box(QMessageBox::Icon icon, const QString& text, QWidget* parent)
{
    // Built with empty text, as the constructor would take the text before its format could be
    // set.
    auto* box = new QMessageBox(icon, QObject::tr("Export"), QString(), QMessageBox::NoButton, parent);
    // Names come from files: never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    return box;
}

} // namespace

// The folder is copied in the initialiser list, before the body moves the request into the job.
// The job is this object's child and goes with it; the translator is held by reference and must
// outlive both.
ExportRun::ExportRun(const AddOn& translator, export_request request, QMainWindow* window)
    : QObject(window), fWindow(window), fFolder(QString::fromStdString(request.folder))
{
    fJob = new ExportJob(translator, std::move(request), this);
    connect(fJob, &ExportJob::Conflicts, this, &ExportRun::Ask);
    fProgress = new QProgressDialog(fWindow);
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(tr("Looking at the names in %1...").arg(fFolder));
    fProgress->setLabel(label);
    fProgress->setWindowTitle(tr("Export"));
    // The window stays in use meanwhile; a second export waits.
    fProgress->setWindowModality(Qt::NonModal);
    // Without these two, reaching the maximum would reset and hide the dialog; it is Report that
    // closes it.
    fProgress->setAutoClose(false);
    fProgress->setAutoReset(false);
    fProgress->setMinimumDuration(progress_after_ms);
    // Thousandths, whatever the number of sprites: 3 of 8 done gives 3 * 1000 / 8 = 375.
    fProgress->setRange(0, 1000);
    fProgress->setValue(0);
    connect(fProgress, &QProgressDialog::canceled, this, &ExportRun::Cancel);
    connect(fJob, &ExportJob::Progress, this, [this](qint64 done, qint64 total) {
        // Progress that arrives after a cancel must not overwrite "Cancelling...".
        if (fOver || fProgress == nullptr || fProgress->wasCanceled()) return;
        // The first Progress marks the end of looking at the names, so the label changes once,
        // here.
        if (!fWriting) {
            fWriting = true;
            fProgress->setLabelText(tr("Exporting into %1...").arg(fFolder));
        }
        if (total > 0) fProgress->setValue(int(done * 1000 / total));
    });
    connect(fJob, &ExportJob::Finished, this, &ExportRun::Report);
    // Last, so that every signal is connected before the worker can send one.
    fJob->Start();
}

// Both dialogs are children of the window and would outlive the run. Where the window has already
// deleted one, its QPointer is null and the delete does nothing.
ExportRun::~ExportRun()
{
    delete fProgress;
    delete fBox;
}

// Only asks the job to stop; the run is over when Finished reaches Report.
void ExportRun::Cancel()
{
    fJob->Cancel();
    if (fProgress != nullptr) fProgress->setLabelText(tr("Cancelling..."));
}

// Opens the question and returns; the answer goes to the job later, through Decide.
void ExportRun::Ask(const export_conflicts& conflicts)
{
    const bool one = conflicts.count == 1;
    // Folder and names go into one arg call, which replaces its places in a single pass, so a "%4"
    // inside a file name stays as it is. With 12 conflicts and 5 names listed, the end reads " and
    // 7 more".
    QString text =
        one ? tr("\"%1\" already exists in %2.").arg(conflicts.first.value(0), fFolder)
            : tr("%1 files already exist in %2: \"%3\"%4.")
                  .arg(conflicts.count)
                  .arg(fFolder, conflicts.first.join("\", \""),
                       conflicts.count > size_t(conflicts.first.size())
                           ? tr(" and %1 more").arg(conflicts.count - size_t(conflicts.first.size()))
                           : QString());
    // With 3 links of which 2 lead outside: "3 of them are symbolic links, 2 to somewhere outside
    // the folder".
    if (conflicts.links > 0) {
        QString links = one                    ? tr("It is a symbolic link")
                        : conflicts.links == 1 ? tr("One of them is a symbolic link")
                                               : tr("%1 of them are symbolic links").arg(conflicts.links);
        if (conflicts.outside == conflicts.links)
            links += conflicts.links == 1 ? tr(" to somewhere outside the folder")
                                          : tr(", all to somewhere outside the folder");
        else if (conflicts.outside > 0)
            links += tr(", %1 to somewhere outside the folder").arg(conflicts.outside);
        text += "\n\n" + links + tr(": a link is replaced itself, what it points to stays as it is.");
    }
    // Out of the way until there is something to write.
    if (fProgress != nullptr) {
        // The reset stops the timer that could still show the dialog over the question; with
        // auto-close off it does not hide one already on screen, so hide is called too.
        fProgress->reset();
        fProgress->hide();
    }
    fBox = plain_box(QMessageBox::Question, text, fWindow);
    fBox->setInformativeText(one ? tr("Replace it?") : tr("Replace them?"));
    QPushButton* replace = fBox->addButton(tr("&Replace"), QMessageBox::AcceptRole);
    QPushButton* keep =
        conflicts.count == 1 ? nullptr : fBox->addButton(tr("&Skip them"), QMessageBox::NoRole);
    fBox->addButton(QMessageBox::Cancel);
    fBox->setDefaultButton(QMessageBox::Cancel);
    QMessageBox* box = fBox;
    connect(box, &QMessageBox::finished, this, [this, box, replace, keep] {
        const QAbstractButton* chosen = box->clickedButton();
        // A box closed with no button gives a null chosen, and keep is null when one name
        // conflicts; testing chosen first stops null from matching null. Whatever is neither
        // button writes nothing.
        fJob->Decide(chosen != nullptr && chosen == replace ? export_choice::replace
                     : chosen != nullptr && chosen == keep  ? export_choice::keep
                                                            : export_choice::cancel);
    });
    fBox->open();
}

void ExportRun::Report()
{
    // Set first, so that the Progress handler leaves the closing dialog alone.
    fOver = true;
    if (fProgress != nullptr) fProgress->close();
    if (fBox != nullptr) fBox->close();
    const ExportJob& job = *fJob;
    // Told in words: no translation is loaded to make "%n sprite(s)" plural.
    const bool one = job.Total() == 1;
    const QString outcome = job.Cancelled() ? one ? tr("Export cancelled: %1 of %2 sprite written into %3")
                                                  : tr("Export cancelled: %1 of %2 sprites written into %3")
                            : one ? tr("Exported %1 of %2 sprite into %3")
                                            : tr("Exported %1 of %2 sprites into %3");
    // The folder is filled in last, so a "%1" in its name is not taken for a place to fill.
    fWindow->statusBar()->showMessage(outcome.arg(job.Written()).arg(job.Total()).arg(fFolder), status_ms);
    if (job.FailureCount() == 0) {
        emit Ended();
        return;
    }
    QString text = job.Failures().join("\n");
    // The list may stop short of the count: 130 failures with 100 listed add "... and 30 more".
    if (job.FailureCount() > size_t(job.Failures().size()))
        text += "\n" + tr("... and %1 more").arg(job.FailureCount() - size_t(job.Failures().size()));
    fBox = plain_box(QMessageBox::Warning, text, fWindow);
    fBox->addButton(QMessageBox::Ok);
    fBox->open();
    // The report is still on screen here, as open does not wait; destroying the run now would take
    // the box with it.
    emit Ended();
}
