// SPDX-License-Identifier: MIT
// What the tiles hand to other programs: the picture on the clipboard,
// the name as text, and PNG files dragged out of the window.
#ifndef HOST_VIEWER_TILE_ACTIONS_H
#define HOST_VIEWER_TILE_ACTIONS_H

#include <QImage>
#include <QStringList>

class QMimeData;

// The picture, full colour with its alpha, as an image on the clipboard.
void copy_image(const QImage& image);
// The name as text on the clipboard.
void copy_name(const QString& name);
// A drag of PNG files already written: their locations for file managers
// and GIMP, and the first one's bytes as image/png for programs that take
// an image itself. Null when none was written.
QMimeData* png_drag_data(const QStringList& png_files);

#endif
