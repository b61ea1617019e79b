// SPDX-License-Identifier: MIT
// The window's words from the host library and from files, shown as they
// are written: names in files are plain text, never markup.
#ifndef HOST_VIEWER_PLAIN_TEXT_H
#define HOST_VIEWER_PLAIN_TEXT_H

#include <QMessageBox>
#include <QString>

#include <string>

#include "diagnosis.h"

// The host library's words (UTF-8) for the window.
QString text_of(const std::string& s);
// What a failure says, "NAME: reason".
QString message_of(const result& r);
// `text` as a tooltip that shows it as written, never as markup.
QString plain_tooltip(const QString& text);
// A question or warning whose text holds names: shown as plain text.
QMessageBox::StandardButton ask_plainly(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton chosen = QMessageBox::NoButton);

#endif
