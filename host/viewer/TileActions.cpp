// SPDX-License-Identifier: MIT
#include "TileActions.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QUrl>

// Hands a picture, a name or PNG files to other programs through Qt's clipboard and drag data; a
// null picture leaves the clipboard as it was.
void copy_image(const QImage& image)
{
    if (image.isNull()) return;
    QApplication::clipboard()->setImage(image);
}

void copy_name(const QString& name)
{
    QApplication::clipboard()->setText(name);
}

QMimeData* png_drag_data(const QStringList& png_files)
{
    if (png_files.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& file : png_files) urls << QUrl::fromLocalFile(file);
    data->setUrls(urls);
    QFile first(png_files.front());
    // When the first file cannot be opened, only image/png is left out; the URLs are still
    // offered.
    if (first.open(QIODevice::ReadOnly)) data->setData("image/png", first.readAll());
    return data;
}
