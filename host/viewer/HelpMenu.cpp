// SPDX-License-Identifier: MIT
#include "HelpMenu.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "HelpText.h"
#include "mirvane_version.h"

namespace {

// Text laid out in columns: shown as it stands, in a fixed font, lines
// never wrapped, the window as large as the text.
void show_text(QWidget* parent, const QString& title, const QString& note, const QString& text)
{
    // The dialog lives on the stack and exec() below blocks until it is closed, so the view, label
    // and buttons, which the layout gives to it, are deleted when this returns.
    QDialog page(parent);
    page.setWindowTitle(title);
    auto* view = new QPlainTextEdit(text);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics metrics(view->font());
    int widest = 0;
    // Measured in pixels with the view's own font, which must be set by then: in another font the
    // width would not match what is drawn.
    for (const QString& line : text.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
    // A little more than the text needs, up to 900 by 600; beyond that the view scrolls. With a
    // line spacing of 16, 20 line breaks give 16 * 22 + 20 = 372, while 40 give 692, cut to 600.
    view->setMinimumSize(std::min(widest + 40, 900),
                         std::min(metrics.lineSpacing() * (int(text.count('\n')) + 2) + 20, 600));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // A Close button has the reject role, so this one signal covers it.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &page, &QDialog::reject);
    auto* column = new QVBoxLayout(&page);
    if (!note.isEmpty()) {
        auto* label = new QLabel(note);
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    }
    column->addWidget(view);
    column->addWidget(buttons);
    page.exec();
}

} // namespace

// Each action has `parent` as its context object: once that is destroyed the actions no longer
// call the lambdas, which hold it as a bare pointer. The texts are fetched when an action is
// chosen, not here.
void add_help_menu(QMenuBar* bar, QWidget* parent)
{
    QMenu* help = bar->addMenu(QObject::tr("&Help"));
    help->addAction(
        QObject::tr("&Keys"), parent,
        [parent] { show_text(parent, QObject::tr("Keys"), {}, QString::fromUtf8(viewer_keys_text)); },
        QKeySequence::HelpContents);
    help->addAction(QObject::tr("&Manual page"), parent, [parent] {
        show_text(parent, QObject::tr("riscos-sprite-viewer(1)"),
                  QObject::tr("Also in a terminal: man riscos-sprite-viewer"),
                  QString::fromStdString(viewer_usage_text()));
    });
    help->addAction(QObject::tr("&About"), parent, [parent] {
        // Both values go in with one arg() call, so a percent sign in the first is not taken as a
        // marker for the second.
        QMessageBox box(QMessageBox::NoIcon, QObject::tr("About"),
                        QObject::tr("riscos-sprite-viewer %1\n\nEvery sprite of a RISC OS sprite file, "
                                    "decoded by the Mirvane add-on.\n\nMirvane, %2.")
                            .arg(MIRVANE_VERSION, viewer_licence_text),
                        QMessageBox::Close, parent);
        box.setTextFormat(Qt::PlainText);
        box.setIconPixmap(QApplication::windowIcon().pixmap(64));
        box.exec();
    });
}
