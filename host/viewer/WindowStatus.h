// SPDX-License-Identifier: MIT
// The window's status bar: the pixel under the pointer, how far a large
// file has been read, the file's sprites and size, the large view's zoom;
// and messages for a while, every one plain text.
#ifndef HOST_VIEWER_WINDOW_STATUS_H
#define HOST_VIEWER_WINDOW_STATUS_H

#include <QStatusBar>

class QLabel;
class QProgressBar;
class SpriteSheet;

class WindowStatus : public QStatusBar {
    Q_OBJECT

  public:
    explicit WindowStatus(QWidget* parent = nullptr);

    // What it says of the pixel under the pointer, of the file and of the
    // zoom ("2:1").
    QString PixelText() const;
    QString FileText() const;
    QString ZoomText() const;
    void ShowPixel(const QString& text);
    void ShowZoom(const QString& ratio);
    // `done` bytes of `total` walked: shown for a large file alone.
    void ShowProgress(qint64 done, qint64 total);
    void HideProgress();
    // The sheet's sprites and its size, and how many of them `shown` when
    // a filter leaves some out; nothing before the file is open.
    void ShowFile(const SpriteSheet* sheet, int shown);
    // Why something came to nothing, for ten seconds or until the next
    // action; nothing for none.
    void Report(const QString& problem);
    // Words for `timeout` milliseconds, or until the next action.
    void Say(const QString& text, int timeout);
    // What is being done, until it is done (empty).
    void ShowBusy(const QString& what);
    // The user does something else: what was said of the last action no
    // longer holds, and goes (what is being done stays).
    void Acted();

  private:
    QLabel* fPixel = nullptr;
    QProgressBar* fProgress = nullptr;
    QLabel* fZoom = nullptr;
    QLabel* fFile = nullptr;
    bool fBusy = false;
};

#endif
