// SPDX-License-Identifier: MIT
// An export as the window shows it: the job beside the interface, a
// progress dialog with Cancel, the question when names stand already, and
// what came of it, every name shown as plain text.
#ifndef HOST_VIEWER_EXPORT_RUN_H
#define HOST_VIEWER_EXPORT_RUN_H

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>

#include "ExportJob.h"

class QMainWindow;

class ExportRun : public QObject {
    Q_OBJECT

  public:
    // Starts exporting `request` for `window`, which owns the run.
    ExportRun(const AddOn& translator, export_request request, QMainWindow* window);
    ~ExportRun() override;

    ExportJob* Job() const { return fJob; }
    // The question or the report on screen; null when there is none.
    QMessageBox* Box() const { return fBox; }
    // The progress dialog: it shows when the export takes a while.
    QProgressDialog* Progress() const { return fProgress; }
    // Past looking at the names, writing.
    bool Writing() const { return fWriting; }
    // Finished and reported.
    bool Over() const { return fOver; }
    void Cancel();

  signals:
    void Ended();

  private:
    void Ask(const export_conflicts& conflicts);
    void Report();

    QMainWindow* const fWindow;
    const QString fFolder;
    ExportJob* fJob = nullptr;
    QPointer<QProgressDialog> fProgress;
    QPointer<QMessageBox> fBox;
    bool fWriting = false;
    bool fOver = false;
};

#endif
