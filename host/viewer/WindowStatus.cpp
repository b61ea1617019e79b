// SPDX-License-Identifier: MIT
#include "WindowStatus.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>

#include "SpriteSheet.h"

// Sets out the bar and keeps two kinds of content apart: standing labels, which the Show methods
// overwrite, and passing messages. The pixel label stretches on the left, where a message covers
// it; progress, file and zoom are permanent widgets, which stay visible beside one. fBusy marks
// the message as work under way: ShowBusy sets it, Say drops it, and Acted clears the message only
// while it is unset.
WindowStatus::WindowStatus(QWidget* parent) : QStatusBar(parent)
{
    // As the window would make its own: as wide as the window lets it be.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    fPixel = new QLabel;
    fPixel->setTextFormat(Qt::PlainText);
    fProgress = new QProgressBar;
    fProgress->setMaximumWidth(200);
    fProgress->hide();
    fZoom = new QLabel;
    fZoom->setTextFormat(Qt::PlainText);
    fZoom->setToolTip(tr("Zoom of the large view: screen pixels a sprite pixel"));
    fFile = new QLabel;
    fFile->setTextFormat(Qt::PlainText);
    addWidget(fPixel, 1);
    addPermanentWidget(fProgress);
    addPermanentWidget(fFile);
    addPermanentWidget(fZoom);
}

QString WindowStatus::PixelText() const
{
    return fPixel->text();
}

QString WindowStatus::FileText() const
{
    return fFile->text();
}

QString WindowStatus::ZoomText() const
{
    return fZoom->text();
}

void WindowStatus::ShowPixel(const QString& text)
{
    fPixel->setText(text);
}

void WindowStatus::ShowZoom(const QString& ratio)
{
    fZoom->setText(ratio);
}

void WindowStatus::ShowProgress(qint64 done, qint64 total)
{
    // Large files only: a small one is read before the bar would show.
    if (total < (qint64(8) << 20)) return;
    fProgress->show();
    // In thousandths, since byte counts can exceed the int the bar takes: 4 MiB of 16 MiB gives
    // 250. The early return also keeps total from being 0 in the division.
    fProgress->setRange(0, 1000);
    fProgress->setValue(int(done * 1000 / total));
}

void WindowStatus::HideProgress()
{
    fProgress->hide();
}

void WindowStatus::ShowFile(const SpriteSheet* sheet, int shown)
{
    if (sheet == nullptr || sheet->Source() == nullptr) {
        fFile->clear();
        return;
    }
    const int count = int(sheet->Count());
    // Told in words: no translation is loaded to make "%n sprite(s)" plural.
    QString text = count == 1 ? tr("1 sprite") : tr("%1 sprites").arg(count);
    // The count's words go inside the new ones: 3 left of 40 gives "3 of 40 sprites shown".
    if (shown != count) text = tr("%1 of %2 shown").arg(shown).arg(text);
    fFile->setText(tr("%1, %2 bytes").arg(text, QLocale().toString(qint64(sheet->Source()->Size()))));
}

void WindowStatus::Report(const QString& problem)
{
    if (!problem.isEmpty()) Say(problem, 10000);
}

void WindowStatus::Say(const QString& text, int timeout)
{
    // These words replace any busy message, so the next Acted may clear them.
    fBusy = false;
    showMessage(text, timeout);
}

void WindowStatus::ShowBusy(const QString& what)
{
    fBusy = !what.isEmpty();
    if (what.isEmpty())
        clearMessage();
    else
        showMessage(what);
}

void WindowStatus::Acted()
{
    if (!fBusy) clearMessage();
}
