// SPDX-License-Identifier: MIT
#include "PlainText.h"

// Turns the host library's strings into Qt's, and shows text from files as written, escaped in
// tooltips and set as plain text in message boxes.
QString text_of(const std::string& s)
{
    return QString::fromStdString(s);
}

QString message_of(const result& r)
{
    return text_of(r.message);
}

QString plain_tooltip(const QString& text)
{
    // Made rich text on purpose, with the text escaped: "a<b" shows as typed, and `pre` keeps its
    // line breaks.
    return "<p style=\"white-space:pre\">" + text.toHtmlEscaped() + "</p>";
}

QMessageBox::StandardButton ask_plainly(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton chosen)
{
    // Opened without its text, so that the format is plain before any goes in.
    QMessageBox box(icon, title, QString(), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    if (chosen != QMessageBox::NoButton) box.setDefaultButton(chosen);
    return QMessageBox::StandardButton(box.exec());
}
