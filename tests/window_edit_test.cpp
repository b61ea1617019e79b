// SPDX-License-Identifier: MIT
// The sprite-file window edited as a user edits it, offscreen: the keys of
// its menus bound on any desktop, the tile's menu, undo and redo and what
// the history holds, renaming in place, the large view and the panel
// following the filter, the status bar's words gone at the next action,
// tiles dragged onto others through the view's own drag and drop, pasted
// pictures in the file's mode and named after their address, and the
// window's first size.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "ImageAdding.h"
#include "InfoPanel.h"
#include "SpriteCanvas.h"
#include "SpriteDocument.h"
#include "SpriteSheet.h"
#include "TileBar.h"
#include "TileFilter.h"
#include "TileNameEditor.h"
#include "TileView.h"
#include "ViewerWindow.h"
#include "WindowStatus.h"
#include "test_support.h"
#include "window_support.h"

namespace {

class Edit : public WindowTest {
  protected:
    void OpenFile(const std::string& leaf, const bytes& data)
    {
        Show(leaf, data);
        ASSERT_TRUE(Settled());
    }
    // Every tile in, and the chosen sprite large.
    bool Settled()
    {
        return wait_until([&] {
            return window->Sheet() != nullptr && all_tiles(window->Sheet()) &&
                   (window->ChosenRow() < 0 || window->Sheet()->LargeRow() == window->ChosenRow());
        });
    }
    bool NamesAre(const QStringList& names)
    {
        return wait_until([&] { return Settled() && file_names(window) == names; });
    }
};

// The window's action whose text, mnemonics aside, is `text`.
QAction* action_named(QWidget* window, const QString& text)
{
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text().remove('&') == text) return a;
    return nullptr;
}

// Outside GNOME and KDE, as offscreen here, Qt's standard Save As and
// Quit have no keys, and Redo lacks Ctrl+Y: they are bound as written.
TEST_F(Edit, TheMenusKeysAreBoundOnEveryDesktop)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("Keys,ff9", named_sprites({"one", "two"})));
    const struct {
        const char* action;
        std::vector<const char*> keys;
    } bound[] = {
        {"Save as...", {"Ctrl+Shift+S"}},     {"Quit", {"Ctrl+Q"}},        {"Undo", {"Ctrl+Z"}},
        {"Redo", {"Ctrl+Shift+Z", "Ctrl+Y"}}, {"Rename", {"F2"}},          {"Delete", {"Del"}},
        {"Paste image", {"Ctrl+V"}},          {"Zoom to fit", {"Ctrl+0"}},
    };
    for (const auto& b : bound) {
        QAction* action = action_named(window, b.action);
        ASSERT_NE(action, nullptr) << b.action;
        QStringList keys;
        for (const QKeySequence& key : action->shortcuts()) keys << key.toString();
        QStringList wanted;
        for (const char* key : b.keys) wanted << key;
        EXPECT_EQ(keys, wanted) << b.action;
    }

    // Ctrl+Shift+S asks where to save.
    QString asked;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        asked = dialog->windowTitle();
        dialog->reject();
    });
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, "Save sprite file");
    // The window's keys need it active again, the dialog gone.
    QApplication::setActiveWindow(window);

    // Ctrl+Y and Ctrl+Shift+Z redo.
    ASSERT_EQ(window->RenameSprite(0, "uno"), "");
    for (const QKeySequence& redo : {QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}) {
        ASSERT_TRUE(window->Undo());
        ASSERT_TRUE(NamesAre({"one", "two"}));
        QTest::keySequence(window, redo);
        EXPECT_TRUE(NamesAre({"uno", "two"})) << redo.toString().toStdString();
    }
}

// Undo and Redo say what they would undo and redo, and are off when there
// is nothing to.
TEST_F(Edit, UndoAndRedoNameTheChange)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("Named,ff9", named_sprites({"one", "two"})));
    QAction* undo = action_named(window, "Undo");
    QAction* redo = action_named(window, "Redo");
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    ASSERT_EQ(window->RenameSprite(0, "uno"), "");
    EXPECT_EQ(undo->text().remove('&'), "Undo Rename");
    EXPECT_TRUE(undo->isEnabled());
    ASSERT_EQ(window->DeleteSprites({1}), "");
    EXPECT_EQ(undo->text().remove('&'), "Undo Delete");
    undo->trigger();
    EXPECT_EQ(undo->text().remove('&'), "Undo Rename");
    EXPECT_EQ(redo->text().remove('&'), "Redo Delete");
    EXPECT_TRUE(redo->isEnabled());
    undo->trigger();
    EXPECT_EQ(undo->text().remove('&'), "Undo");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(NamesAre({"one", "two"}));
}

// A change holds only the sprites it replaced or removed, not the file;
// the history keeps at most its steps and its bytes, the oldest forgotten
// first and the last change always kept.
TEST_F(Edit, TheHistoryHoldsWhatChangedWithinItsBounds)
{
    // Sprites of 64 x 64 pixels at 8 bits: 4 KiB each.
    std::vector<sprite_recipe> sprites;
    for (int k = 0; k < 40; ++k) {
        sprite_recipe s;
        s.name = "s" + std::to_string(k);
        s.mode = 28;
        s.width_words = 15;
        s.height_lines = 63;
        sprites.push_back(s);
    }
    ASSERT_NO_FATAL_FAILURE(OpenFile("Big,ff9", build_sprite_file(sprites)));
    SpriteDocument* document = window->Document();
    const uint64 sprite = document->Area().sprites[0].size();
    const uint64 whole = sprite * 40;
    ASSERT_EQ(window->RenameSprite(0, "first"), "");
    EXPECT_LE(document->HistoryBytes(), sprite + 40 * 4 + 64) << "one sprite and the order, not the file";
    EXPECT_LT(document->HistoryBytes(), whole / 10);

    const struct {
        const char* what;
        int steps;
        uint64 bytes;
        int undoable; // of four deletes
    } bounds[] = {
        {"three steps", 3, SpriteDocument::history_bytes, 3},
        {"two and a half sprites", 100, sprite * 5 / 2, 2},
        {"less than a sprite", 100, sprite / 2, 1},
    };
    for (const auto& b : bounds) {
        document->SetHistoryBound(b.steps, b.bytes);
        for (int k = 0; k < 4; ++k) ASSERT_EQ(window->DeleteSprites({0}), "") << b.what;
        if (b.bytes >= sprite) {
            EXPECT_LE(document->HistoryBytes(), b.bytes) << b.what;
        }
        int undone = 0;
        while (window->Undo()) ++undone;
        EXPECT_EQ(undone, b.undoable) << b.what;
        while (window->Redo()) {
        }
        ASSERT_TRUE(Settled()) << b.what;
    }
    EXPECT_EQ(window->Sheet()->rowCount(), 40 - 12);
}

// F2 or the tile's menu opens the name on its tile. A name taken keeps the
// editor open with what was typed and why, until the text changes; Escape
// leaves the name as it was; Enter on a free name renames.
TEST_F(Edit, RenamingInPlaceKeepsWhatWasTyped)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("Rename,ff9", named_sprites({"one", "two", "three"})));
    Choose(0);
    window->Tiles()->setFocus();
    QTest::keyClick(window->Tiles(), Qt::Key_F2);
    auto* editor = qobject_cast<TileNameEditor*>(window->NameEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "one");
    editor->selectAll();
    QTest::keyClicks(editor, "two");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(window->NameEditor(), editor) << "still open";
    EXPECT_EQ(editor->text(), "two") << "what was typed stays";
    EXPECT_EQ(editor->Reason(), "There is already a sprite named two.");
    EXPECT_TRUE(editor->ReasonLabel()->isVisible());
    EXPECT_GE(editor->ReasonLabel()->y(), editor->geometry().bottom()) << "under the name";
    EXPECT_FALSE(window->Modified());
    QTest::keyClicks(editor, "x");
    EXPECT_FALSE(editor->ReasonLabel()->isVisible()) << "the reason goes as the text changes";
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->NameEditor(), nullptr);
    EXPECT_EQ(file_names(window), (QStringList{"one", "two", "three"}));
    EXPECT_FALSE(window->Modified());

    // From the tile's menu; too long a name is refused likewise.
    QAction* rename = nullptr;
    for (QAction* a : window->SpriteMenu()->actions())
        if (a->text().remove('&') == "Rename") rename = a;
    ASSERT_NE(rename, nullptr);
    rename->trigger();
    editor = qobject_cast<TileNameEditor*>(window->NameEditor());
    ASSERT_NE(editor, nullptr);
    editor->setText("far too long a name");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(window->NameEditor(), editor);
    EXPECT_FALSE(editor->Reason().isEmpty());
    editor->setText("uno");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(NamesAre({"uno", "two", "three"}));
    EXPECT_EQ(window->NameEditor(), nullptr);
    EXPECT_EQ(window->ChosenRow(), 0);
}

// Hidden by the filter, the chosen sprite gives way to the first that
// shows, chosen and shown large and in the panel; when none shows, the
// large view and the panel show none.
TEST_F(Edit, TheChosenSpriteFollowsTheFilter)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("Fruit,ff9", named_sprites({"apple", "banana", "cherry", "mango"})));
    Choose(0);
    QLineEdit* filter = window->Bar()->Filter();
    filter->setText("an");
    EXPECT_EQ(window->ChosenRow(), 1);
    EXPECT_EQ(window->ChosenRows(), std::vector<int>{1}) << "its tile chosen";
    ASSERT_TRUE(Settled());
    EXPECT_EQ(window->Info()->Text(InfoPanel::Name), "banana");
    filter->setText("ang"); // mango alone
    EXPECT_EQ(window->ChosenRow(), 3);
    filter->setText("an"); // banana and mango: mango stays
    EXPECT_EQ(window->ChosenRow(), 3);
    filter->setText("zz");
    EXPECT_EQ(window->ChosenRow(), -1);
    EXPECT_EQ(window->Info()->Text(InfoPanel::Name), "");
    EXPECT_TRUE(window->Canvas()->Image().isNull());
    EXPECT_EQ(window->Canvas()->Words(), "No sprite's name holds \"zz\".");
    filter->clear();
    EXPECT_EQ(window->ChosenRow(), 0);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(window->Info()->Text(InfoPanel::Name), "apple");
}

// What the status bar says of an action that came to nothing goes at the
// next action; what is being done stays.
TEST_F(Edit, AFailureIsSaidUntilTheNextAction)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("Said,ff9", named_sprites({"one", "two"})));
    window->Tiles()->selectionModel()->clearSelection();
    action_named(window, "Delete")->trigger();
    EXPECT_EQ(window->statusBar()->currentMessage(), "Choose the sprites to delete.");
    window->ChooseRow(1);
    EXPECT_EQ(window->statusBar()->currentMessage(), "") << "another tile chosen";
    window->Status()->Report("refused");
    action_named(window, "Copy name")->trigger();
    EXPECT_EQ(window->statusBar()->currentMessage(), "") << "another action";
    window->Status()->ShowBusy("Adding an image...");
    window->Status()->Acted();
    EXPECT_EQ(window->statusBar()->currentMessage(), "Adding an image...");
    window->Status()->ShowBusy({});
}

// A drag among the tiles as the view receives it: entering, moving over a
// tile (past its middle: after it), dropped. Sorted, or carrying another
// window's tiles, the drop is refused, passing on to the window.
TEST_F(Edit, TilesDroppedOnOthersReorderTheFile)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("Drag,ff9", named_sprites({"one", "two", "three", "four"})));
    auto* view = qobject_cast<TileView*>(window->Tiles());
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* tiles = view->model();
    const QRect third = view->visualRect(tiles->index(2, 0));
    const QPoint past_middle = third.center() + QPoint(third.width() / 4, 0);
    EXPECT_EQ(view->DropRow(third.center() - QPoint(third.width() / 4, 0)), 2) << "before it";
    EXPECT_EQ(view->DropRow(past_middle), 3) << "after it";
    EXPECT_EQ(view->DropRow(view->visualRect(tiles->index(0, 0)).topLeft()), 0);
    const QRect last = view->visualRect(tiles->index(3, 0));
    EXPECT_EQ(view->DropRow(QPoint(last.right() + 4, last.center().y())), 4) << "after the last";

    // Refused by the tiles, a drag passes on to the window, which would
    // add the PNG files it carries: the tiles' own refusal is what counts.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    const auto drop = [&](QMimeData* carried, const QPoint& at) {
        QDragEnterEvent enter(at, offered, carried, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        if (enter.dropAction() != Qt::MoveAction) {
            EXPECT_EQ(view->ShownDrop(), -1);
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(view->viewport(), &leave);
            return false;
        }
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, offered, carried, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        EXPECT_TRUE(move.isAccepted());
        EXPECT_EQ(view->ShownDrop(), view->DropRow(at)) << "the line shows where";
        QDropEvent dropped(at, offered, carried, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &dropped);
        EXPECT_EQ(view->ShownDrop(), -1);
        return dropped.isAccepted() && dropped.dropAction() == Qt::MoveAction;
    };
    std::unique_ptr<QMimeData> first(tiles->mimeData({tiles->index(0, 0)}));
    ASSERT_TRUE(drop(first.get(), past_middle));
    ASSERT_TRUE(NamesAre({"two", "three", "one", "four"}));
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(window->Document()->UndoText(), "Move");

    // Sorted by name, the tiles do not stand as in the file.
    window->Bar()->Order()->setCurrentIndex(TileFilter::ByName);
    std::unique_ptr<QMimeData> sorted(tiles->mimeData({tiles->index(0, 0)}));
    EXPECT_FALSE(drop(sorted.get(), past_middle));
    window->Bar()->Order()->setCurrentIndex(TileFilter::FileOrder);

    // Another window's tiles, the same rows of the same file.
    std::unique_ptr<ViewerWindow> other = open_window(file);
    ASSERT_TRUE(wait_until([&] { return all_tiles(other->Sheet()); }));
    std::unique_ptr<QMimeData> theirs(
        other->Tiles()->model()->mimeData({other->Tiles()->model()->index(0, 0)}));
    EXPECT_FALSE(drop(theirs.get(), past_middle));
    EXPECT_EQ(file_names(window), (QStringList{"two", "three", "one", "four"}));
}

// New format, 8 bits, 180 dpi: type 4.
uint32_t fine_8bit()
{
    return 4u << 27 | 180u << 14 | 180u << 1 | 1;
}

// `count` sprites of `mode`, 8 x 2 pixels at any depth up to 8 bits.
bytes sprites_of_mode(uint32_t mode, int count)
{
    std::vector<sprite_recipe> sprites;
    for (int k = 0; k < count; ++k) {
        sprite_recipe s;
        s.name = "s" + std::to_string(k);
        s.mode = mode;
        s.width_words = 1;
        s.height_lines = 1;
        sprites.push_back(s);
    }
    return build_sprite_file(sprites);
}

// A PNG of width x height in `colours` colours.
bytes picture(uint32_t width, uint32_t height, uint32_t colours)
{
    return png_picture(width, height, [colours](uint32_t i) {
        const uint32_t c = i % colours;
        return std::array<uint8_t, 3>{uint8_t(c * 37), uint8_t(c * 11 + 3), uint8_t(c / 3)};
    });
}

// The clipboard holding `png`, and markup naming `source` when given.
void hold_picture(const bytes& png, const QString& source = {})
{
    auto* data = new QMimeData;
    data->setData("image/png", QByteArray(reinterpret_cast<const char*>(png.data()), int(png.size())));
    if (!source.isEmpty()) data->setHtml("<meta charset=\"utf-8\"><img src=\"" + source + "\" alt=\"\">");
    QApplication::clipboard()->setMimeData(data);
}

// Pasted pictures take the mode most of the file's sprites have, their
// pixels as they are: a palette of their own where the depth holds their
// colours, else RISC OS's default one; named after the picture's address,
// else "pasted", never a name taken. Off, the smallest exact form.
TEST_F(Edit, PastedPicturesMatchTheFilesMode)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("Fine,ff9", sprites_of_mode(fine_8bit(), 3)));
    EXPECT_TRUE(window->Document()->MatchingMode()) << "on at first";
    const auto paste = [&](const bytes& png, const QString& source) {
        hold_picture(png, source);
        action_named(window, "Paste image")->trigger();
        return added(window) && Settled();
    };
    const struct {
        const char* what;
        uint32_t width, height, colours;
        const char* source;
        const char* name;
        size_t palette; // entries in the file
    } cases[] = {
        {"few colours", 6, 4, 3, "https://example.org/pics/Red%20Dot.png", "red_dot", 256},
        {"more than 256 colours", 20, 15, 300, "", "pasted", 0},
        {"again", 2, 2, 2, "", "pasted1", 256},
    };
    int row = 3;
    for (const auto& c : cases) {
        ASSERT_TRUE(paste(picture(c.width, c.height, c.colours), c.source))
            << window->AddProblem().toStdString();
        ASSERT_EQ(window->Sheet()->rowCount(), row + 1) << c.what;
        sprite_info info;
        ASSERT_TRUE(window->Sheet()->Header(size_t(row), &info)) << c.what;
        EXPECT_EQ(window->Sheet()->Entry(size_t(row)).name, c.name) << c.what;
        EXPECT_EQ(info.mode, fine_8bit()) << c.what;
        EXPECT_EQ(info.width, c.width) << c.what;
        EXPECT_EQ(info.height, c.height) << c.what;
        EXPECT_EQ(info.palette.size(), c.palette) << c.what;
        ++row;
    }
    window->Document()->SetMatchingMode(false);
    ASSERT_TRUE(paste(picture(6, 4, 3), "")) << window->AddProblem().toStdString();
    sprite_info exact;
    ASSERT_TRUE(window->Sheet()->Header(size_t(row), &exact));
    EXPECT_EQ(exact.bpp, 2) << "the smallest that holds it";
    EXPECT_EQ(exact.shape.x_dpi, 90);
}

// An old screen mode is matched too, its pixels one for one: mode 12's are
// twice as tall, and no row is dropped.
TEST_F(Edit, PastedPicturesMatchAnOldScreenMode)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("Old,ff9", sprites_of_mode(12, 2)));
    hold_picture(picture(8, 3, 5));
    action_named(window, "Paste image")->trigger();
    ASSERT_TRUE(added(window)) << window->AddProblem().toStdString();
    ASSERT_TRUE(Settled());
    sprite_info info;
    ASSERT_TRUE(window->Sheet()->Header(2, &info));
    EXPECT_FALSE(info.new_format);
    EXPECT_EQ(info.mode, 12u);
    EXPECT_EQ(info.height, 3);
}

// A picture dropped from a web page is named after its address.
TEST_F(Edit, ADroppedPictureIsNamedAfterItsAddress)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("Web,ff9", named_sprites({"one"})));
    const bytes png = picture(4, 4, 2);
    QMimeData data;
    data.setUrls({QUrl("https://example.org/icons/Blue%20Star.png")});
    data.setData("image/png", QByteArray(reinterpret_cast<const char*>(png.data()), int(png.size())));
    // As a drag from a browser arrives: it enters, then drops.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    ASSERT_TRUE(added(window)) << window->AddProblem().toStdString();
    EXPECT_TRUE(NamesAre({"one", "blue_star"})) << file_names(window).join(",").toStdString();
}

TEST(PictureNames, FromTheAddressesAPictureCarries)
{
    const struct {
        QList<QUrl> urls;
        QString html;
        std::string name;
    } cases[] = {
        {{QUrl::fromLocalFile("/home/me/My Icon.png")}, {}, "my_icon"},
        {{}, "<img src='https://example.org/a/Logo.PNG?x=1'>", "logo"},
        {{}, "<meta charset=utf-8><IMG alt=\"\" SRC=\"http://example.org/b/Sun.gif\">", "sun"},
        {{QUrl("data:image/png;base64,iVBORw0KGgo=")}, {}, ""},
        {{}, "<p>no picture</p>", ""},
        {{}, {}, ""},
    };
    for (const auto& c : cases) {
        QMimeData data;
        if (!c.urls.isEmpty()) data.setUrls(c.urls);
        if (!c.html.isEmpty()) data.setHtml(c.html);
        EXPECT_EQ(picture_name_of(data), c.name) << c.html.toStdString();
    }
}

// Without a size the user gave, a window takes a good part of the screen,
// more for more sprites: on a 1600 x 1000 screen, far more than 780 x 540.
TEST(WindowSize, FitsTheScreenAndTheSprites)
{
    const QRect screen(0, 0, 1600, 1000);
    const QSize tile(132, 165);
    EXPECT_EQ(ViewerWindow::FirstSize(screen, 0, tile), QSize(880, 600));
    EXPECT_EQ(ViewerWindow::FirstSize(screen, 6, tile), QSize(1140, 600));
    EXPECT_EQ(ViewerWindow::FirstSize(screen, 132, tile), QSize(1360, 850));
    QSize before;
    for (const int count : {1, 4, 9, 16, 30, 1000}) {
        const QSize now = ViewerWindow::FirstSize(screen, count, tile);
        EXPECT_GE(now.width(), before.width()) << count;
        EXPECT_GE(now.height(), before.height()) << count;
        EXPECT_LE(now.width(), 1600 * 85 / 100) << count;
        EXPECT_LE(now.height(), 1000 * 85 / 100) << count;
        before = now;
    }
}

TEST_F(Edit, AWindowIsSizedForItsSprites)
{
    ViewerWindow::Settings().remove("window/size");
    std::vector<const char*> names = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    std::vector<sprite_recipe> sprites;
    for (const char* name : names) {
        sprites.push_back(small_masked_sprite());
        sprites.back().name = name;
    }
    ASSERT_NO_FATAL_FAILURE(OpenFile("Ten,ff9", build_sprite_file(sprites)));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize tile = window->Tiles()->sizeHintForIndex(window->Tiles()->model()->index(0, 0));
    EXPECT_TRUE(wait_until([&] { return window->size() == ViewerWindow::FirstSize(screen, 10, tile); }))
        << window->width() << " x " << window->height();
}

// Fit and actual size say what they do, in the bar and in the View menu.
TEST_F(Edit, FitAndActualSizeAreExplained)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("Tips,ff9", named_sprites({"one"})));
    QComboBox* scale = window->Bar()->Scale();
    EXPECT_EQ(scale->itemData(0, Qt::ToolTipRole).toString(), TileBar::FitTip());
    EXPECT_EQ(scale->itemData(1, Qt::ToolTipRole).toString(), TileBar::ActualSizeTip());
    EXPECT_TRUE(scale->toolTip().contains(TileBar::FitTip()));
    QAction* actual = action_named(window, "Tiles at actual size");
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(actual->toolTip(), TileBar::ActualSizeTip());
    QAction* fit = action_named(window, "Zoom to fit");
    ASSERT_NE(fit, nullptr);
    EXPECT_TRUE(fit->toolTip().contains("fits")) << fit->toolTip().toStdString();
    for (QAction* menu : window->menuBar()->actions()) {
        if (menu->text().remove('&') == "View") {
            EXPECT_TRUE(menu->menu()->toolTipsVisible());
        }
    }
}

} // namespace
