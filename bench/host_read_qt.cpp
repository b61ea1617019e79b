// SPDX-License-Identifier: MIT
// The Qt host's read, as a Qt program makes it.
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include "host_reads.h"

// Reads one image through QImageReader between Start and Stop, with the application object made
// beforehand so that its start-up is not measured, and gives back the size or the reader's error.
read_outcome read_with_qt(const std::string& path, ReadFigures* figures)
{
    read_outcome got;
    // QGuiApplication keeps references to these, so they must outlive it.
    int argc = 1;
    char name[] = "host_peak_bench";
    char* argv[] = {name, nullptr};
    const QGuiApplication application(argc, argv);
    if (!figures->Start(&got.error)) return got;
    QImageReader reader(QString::fromStdString(path));
    const QImage image = reader.read();
    figures->Stop();
    if (image.isNull()) {
        got.error = path + ": " + reader.errorString().toStdString();
        return got;
    }
    got.width = uint32(image.width());
    got.height = uint32(image.height());
    return got;
}
