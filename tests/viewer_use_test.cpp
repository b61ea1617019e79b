// SPDX-License-Identifier: MIT
// The sprite-file window as a user finds their way in it, offscreen: the
// information panel, actual-size tiles, the name filter, the clipboard and
// drags, the zoom as a ratio, the mask off, the window kept on a small
// screen, names in RISC OS Latin-1, undo and the file as saved, and
// exports named as `convert --all` names them.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include <gtest/gtest.h>

#include "ExportJob.h"
#include "ExportRun.h"
#include "InfoPanel.h"
#include "SpriteCanvas.h"
#include "SpriteSheet.h"
#include "TileBar.h"
#include "TileDelegate.h"
#include "TileFilter.h"
#include "ViewerWindow.h"
#include "ZoomSteps.h"
#include "convert.h"
#include "sprite_walk.h"
#include "test_support.h"
#include "window_support.h"

namespace {

namespace fs = std::filesystem;

// New format, 4 bits, 90 x 45 dpi: 8 x 2 pixels twice as tall.
sprite_recipe half_dpi()
{
    sprite_recipe s;
    s.name = "dpi";
    s.mode = 3u << 27 | 45u << 14 | 90u << 1 | 1;
    s.height_lines = 1;
    s.image = {0x01234567, 0x89ABCDEF};
    return s;
}

// Mode 28, 8 bits, 4 x 2 pixels with a mask of the same depth and 256
// colours of its own; its first pixel is masked out.
sprite_recipe masked8()
{
    sprite_recipe s;
    s.name = "masked8";
    s.mode = 28;
    s.height_lines = 1;
    for (int k = 0; k < 256; ++k) palette_entry(&s.palette, uint8_t(k), uint8_t(255 - k), uint8_t(k / 2));
    s.image = {0x03020100, 0x07060504};
    s.mask = {0xFFFFFF00, 0xFFFFFFFF};
    return s;
}

// Every tile asked for, as a view scrolled through them all would, and
// all arrived, and the chosen sprite arrived large.
bool all_shown(ViewerWindow* window)
{
    SpriteSheet* sheet = window->Sheet();
    if (sheet == nullptr || !all_tiles(sheet)) return false;
    const int chosen = window->ChosenRow();
    return chosen < 0 || sheet->LargeRow() == chosen;
}

class Use : public WindowTest {
  protected:
    void OpenFile(const std::string& leaf, const bytes& data)
    {
        Show(leaf, data);
        ASSERT_TRUE(wait_until([&] { return all_shown(window); }));
        QCoreApplication::processEvents();
    }
    // Sprite `row` decoded whole, as the large view shows it; left chosen.
    QImage Whole(int row)
    {
        Choose(row);
        return window->Sheet()->Large().image.convertToFormat(QImage::Format_ARGB32);
    }
};

TEST_F(Use, ThePanelTellsModeDepthPixelShapeMaskAndPalette)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("Three,ff9", build_sprite_file({tall_sprite(), half_dpi(), masked8()})));
    const InfoPanel* info = window->Info();
    const sprite_list list = list_sprites(window->Sheet()->Data()->data(), window->Sheet()->Data()->size());
    ASSERT_EQ(list.sprites.size(), 3u);

    Choose(0);
    EXPECT_EQ(info->Text(InfoPanel::Name), "tall");
    EXPECT_EQ(info->Text(InfoPanel::Size), "8 × 4 pixels");
    EXPECT_EQ(info->Text(InfoPanel::Depth), "4 bits a pixel, 16 colours");
    EXPECT_EQ(info->Text(InfoPanel::Mode), "old screen mode 12");
    EXPECT_EQ(info->Text(InfoPanel::Pixels), "shown 1 × 2: mode 12 pixels are twice as tall");
    EXPECT_EQ(info->Text(InfoPanel::Mask), "none");
    EXPECT_EQ(info->Text(InfoPanel::Palette), "none: the mode's own colours");
    EXPECT_TRUE(info->Swatches().empty());
    EXPECT_EQ(
        info->Text(InfoPanel::Place),
        QString("sprite 0, at byte %1, %2 bytes").arg(list.sprites[0].offset).arg(list.sprites[0].size));

    Choose(1);
    EXPECT_EQ(info->Text(InfoPanel::Size), "8 × 2 pixels");
    EXPECT_EQ(info->Text(InfoPanel::Depth), "4 bits a pixel, 16 colours");
    EXPECT_TRUE(info->Text(InfoPanel::Mode).startsWith("new format, sprite type 3, 90 × 45 dpi"))
        << info->Text(InfoPanel::Mode).toStdString();
    EXPECT_EQ(info->Text(InfoPanel::Pixels), "shown 1 × 2: 90 × 45 dpi pixels are twice as tall");
    EXPECT_EQ(info->Text(InfoPanel::Mask), "none");

    Choose(2);
    EXPECT_EQ(info->Text(InfoPanel::Size), "4 × 2 pixels");
    EXPECT_EQ(info->Text(InfoPanel::Depth), "8 bits a pixel, 256 colours");
    EXPECT_EQ(info->Text(InfoPanel::Mode), "old screen mode 28");
    EXPECT_EQ(info->Text(InfoPanel::Pixels), "square: shown 1 × 1");
    EXPECT_EQ(info->Text(InfoPanel::Mask), "same depth as the image");
    EXPECT_EQ(info->Text(InfoPanel::Palette), "in the file, 256 entries");
    ASSERT_EQ(info->Swatches().size(), 256u);
    for (const int k : {0, 1, 128, 255}) {
        const rgb_triple& c = info->Swatches()[size_t(k)];
        EXPECT_EQ(c.red, k);
        EXPECT_EQ(c.green, 255 - k);
        EXPECT_EQ(c.blue, k / 2);
    }
    EXPECT_EQ(info->Text(InfoPanel::Place), QString("sprite 2, at byte %1, %2 bytes")
                                                .arg(QLocale().toString(qint64(list.sprites[2].offset)))
                                                .arg(QLocale().toString(qint64(list.sprites[2].size))));
    // The file in the status bar.
    EXPECT_EQ(
        window->FileText(),
        QString("3 sprites, %1 bytes").arg(QLocale().toString(qint64(window->Sheet()->Data()->size()))));
}

// What the host re-lays for the add-on is told as what it is: a RISC OS 5
// word's pixels and flags, a numbered mode past 28.
TEST_F(Use, ThePanelTellsRiscOs5WordsAndLaterModes)
{
    sprite_recipe ro5;
    ro5.name = "ro5";
    ro5.mode = 0x78000001u | 16u << 20 | 1u << 14 | 1u << 15 | 0x50; // 4:4:4:4, RGB order, alpha
    ro5.image = {0xF00FF00F};
    sprite_recipe later;
    later.name = "later";
    later.mode = 33; // 1 bit, 768 x 288
    ASSERT_NO_FATAL_FAILURE(OpenFile("Later,ff9", build_sprite_file({ro5, later})));
    const InfoPanel* info = window->Info();
    Choose(0);
    EXPECT_EQ(info->Text(InfoPanel::Size), "2 × 1 pixels");
    EXPECT_EQ(info->Text(InfoPanel::Depth), "16 bits a pixel, 4,096 colours");
    EXPECT_TRUE(
        info->Text(InfoPanel::Mode).startsWith("RISC OS 5, 16-bit 4:4:4:4, RGB order, alpha, 90 × 90 dpi"))
        << info->Text(InfoPanel::Mode).toStdString();
    EXPECT_EQ(info->Text(InfoPanel::Mask), "none: the pixels carry their alpha");
    Choose(1);
    EXPECT_EQ(info->Text(InfoPanel::Size), "32 × 1 pixels");
    EXPECT_EQ(info->Text(InfoPanel::Mask), "none");
    EXPECT_EQ(info->Text(InfoPanel::Mode), "old screen mode 33");
    EXPECT_EQ(info->Text(InfoPanel::Pixels), "shown 1 × 2: mode 33 pixels are twice as tall");
}

// Fit fills each tile; actual size shows every sprite at one whole zoom,
// so that a sprite twice as wide is drawn twice as wide.
TEST_F(Use, ActualSizeTilesAreAsLargeAsTheSpritesAreToEachOther)
{
    sprite_recipe small = small_masked_sprite(); // 8 x 2
    small.name = "small";
    sprite_recipe large;
    large.name = "large"; // 16 x 4
    large.mode = 27;
    large.width_words = 1;
    large.height_lines = 3;
    ASSERT_NO_FATAL_FAILURE(OpenFile("Two,ff9", build_sprite_file({small, tall_sprite(), large})));
    const auto shown = [&](int row) {
        const QModelIndex at = window->Sheet()->index(row);
        return window->Delegate()->Shown(at.data(SpriteSheet::SizeRole).toSize(),
                                         at.data(SpriteSheet::ShapeRole).toSize());
    };
    EXPECT_EQ(shown(0).width(), shown(2).width()) << "fitted, both fill the tile across";

    window->Bar()->Scale()->setCurrentIndex(1);
    const int side = window->Delegate()->Side();
    const int zoom = window->Delegate()->SharedZoom();
    EXPECT_EQ(zoom, side / 16) << "the largest zoom at which the widest fits";
    EXPECT_EQ(shown(0), QSize(8 * zoom, 2 * zoom));
    EXPECT_EQ(shown(1), QSize(8 * zoom, 8 * zoom)) << "mode 12 at its pixels' shape";
    EXPECT_EQ(shown(2), QSize(16 * zoom, 4 * zoom));

    // Larger tiles, a larger shared zoom.
    QSlider* size = window->Bar()->Side();
    size->setValue(size->maximum());
    EXPECT_EQ(window->Delegate()->Side(), TileBar::largest_side);
    EXPECT_EQ(window->Delegate()->SharedZoom(), TileBar::largest_side / 16);
    EXPECT_EQ(shown(2).width(), 2 * shown(0).width());
}

// 132 sprites, as Browse's: typing narrows the tiles at once, in any case;
// Down goes back to them and the arrows choose among the matches.
TEST_F(Use, TheFilterNarrowsByNameAsOneTypes)
{
    std::vector<sprite_recipe> sprites;
    int smalls = 0;
    for (int k = 0; k < 132; ++k) {
        sprite_recipe s = small_masked_sprite();
        s.name = (k % 4 == 1 ? "small_" : "file_") + std::to_string(k);
        smalls += k % 4 == 1;
        sprites.push_back(s);
    }
    ASSERT_NO_FATAL_FAILURE(OpenFile("Sprites,ff9", build_sprite_file(sprites)));
    ASSERT_EQ(window->Tiles()->model()->rowCount(), 132);
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    QLineEdit* filter = window->Bar()->Filter();
    EXPECT_TRUE(filter->hasFocus());
    QTest::keyClicks(filter, "SMA");
    EXPECT_EQ(window->Tiles()->model()->rowCount(), smalls);
    QTest::keyClicks(filter, "ll_1");
    // small_1, small_13, small_17, small_101, small_105, small_109, small_113...
    std::vector<std::string> names;
    for (int row = 0; row < window->Tiles()->model()->rowCount(); ++row)
        names.push_back(window->Tiles()->model()->index(row, 0).data().toString().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"small_1", "small_13", "small_17", "small_101", "small_105",
                                               "small_109", "small_113", "small_117", "small_121",
                                               "small_125", "small_129"}));
    EXPECT_EQ(window->FileText().left(22), "11 of 132 sprites show");
    QTest::keyClick(filter, Qt::Key_Down);
    EXPECT_TRUE(window->Tiles()->hasFocus());
    window->ChooseRow(13);
    QTest::keyClick(window->Tiles(), Qt::Key_Right);
    EXPECT_EQ(window->ChosenRow(), 17) << "the next match";
    // Sorted by name, the filter still holds.
    window->Bar()->Order()->setCurrentIndex(TileFilter::ByName);
    EXPECT_EQ(window->Tiles()->model()->index(0, 0).data().toString(), "small_1");
    EXPECT_EQ(window->Tiles()->model()->index(1, 0).data().toString(), "small_101");
    filter->clear();
    EXPECT_EQ(window->Tiles()->model()->rowCount(), 132);
    // Typed on the tiles, a name goes into the filter, where it is seen.
    window->Tiles()->setFocus();
    QTest::keyClicks(window->Tiles(), "small_12");
    EXPECT_EQ(filter->text(), "small_12");
    EXPECT_TRUE(filter->hasFocus());
    EXPECT_EQ(window->Tiles()->model()->rowCount(), 3); // small_121, small_125, small_129
    filter->clear();
    EXPECT_EQ(window->Tiles()->model()->index(0, 0).data().toString(), "file_0");
}

// The real Browse sprites, where the shared collection is at hand.
TEST_F(Use, TheFilterFindsABrowseSprite)
{
    const std::string browse = std::string(sprites_dir) + "/mode20_4bpp_nopal_mask_fb24_riscos5-browse.spr";
    if (!have_real_sprites() || !fs::exists(browse)) GTEST_SKIP() << "no shared sprites at " << sprites_dir;
    ASSERT_NO_FATAL_FAILURE(OpenFile("Sprites,ff9", read_file(browse)));
    ASSERT_EQ(window->Sheet()->rowCount(), 132);
    // Browse's arrows: a60 to a69 and more.
    window->Bar()->Filter()->setText("A6");
    int wanted = 0;
    for (int row = 0; row < 132; ++row)
        wanted += window->Sheet()->index(row).data().toString().contains("a6", Qt::CaseInsensitive);
    const int shown = window->Tiles()->model()->rowCount();
    EXPECT_GE(shown, 10);
    EXPECT_EQ(shown, wanted);
    for (int row = 0; row < shown; ++row)
        EXPECT_TRUE(window->Tiles()->model()->index(row, 0).data().toString().contains("a6"));
}

// The clipboard and a drag carry the sprite's own RGBA, alpha and all, as
// `convert --space rgba32` gives it.
TEST_F(Use, CopyAndDragCarryTheSpritesRgba)
{
    sprite_recipe masked = small_masked_sprite();
    masked.name = "masked";
    ASSERT_NO_FATAL_FAILURE(OpenFile("Two,ff9", build_sprite_file({tall_sprite(), masked})));
    write_file(dir / "one.spr", one_sprite_file(window->Sheet()->Data()->data(), window->Sheet()->Entry(1)));
    const rgba_image expected = rgba32_reference(dir / "one.spr", dir);
    ASSERT_EQ(expected.at(0, 0)[3], 0) << "the fixture's first pixel is masked out";
    Choose(1);

    QApplication::clipboard()->setText("before");
    QTest::keyClick(window->Tiles(), Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(copied.size(), QSize(int(expected.width), int(expected.height)));
    for (uint32_t y = 0; y < expected.height; ++y)
        for (uint32_t x = 0; x < expected.width; ++x) {
            const uint8_t* e = expected.at(x, y);
            const QRgb got = copied.pixel(int(x), int(y));
            EXPECT_EQ(qAlpha(got), e[3]) << x << "," << y;
            if (e[3] != 0) {
                EXPECT_EQ(got, qRgba(e[0], e[1], e[2], e[3])) << x << "," << y;
            }
        }
    window->CopyName();
    EXPECT_EQ(QApplication::clipboard()->text(), "masked");

    std::unique_ptr<QMimeData> drag(window->Tiles()->model()->mimeData({window->Tiles()->currentIndex()}));
    ASSERT_NE(drag, nullptr);
    ASSERT_EQ(drag->urls().size(), 1);
    const QString dropped = drag->urls()[0].toLocalFile();
    EXPECT_EQ(QFileInfo(dropped).fileName(), "Two-1-masked.png");
    const bytes png = read_file(dropped.toStdString());
    EXPECT_EQ(drag->data("image/png"),
              QByteArray(reinterpret_cast<const char*>(png.data()), int(png.size())));
    rgba_image carried;
    ASSERT_TRUE(decode_png(png, &carried));
    EXPECT_EQ(carried.pixels, expected.pixels);
}

// The Menu key opens the chosen sprite's menu wherever the pointer is;
// the right button the menu of the tile under it.
TEST_F(Use, TheMenuKeyOpensTheChosenSpritesMenu)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("Three,ff9", build_sprite_file({tall_sprite(), half_dpi(), masked8()})));
    Choose(1);
    const QPoint over_first = window->Tiles()->visualRect(window->Tiles()->model()->index(0, 0)).center();
    QContextMenuEvent key(QContextMenuEvent::Keyboard, over_first,
                          window->Tiles()->viewport()->mapToGlobal(over_first));
    QCoreApplication::sendEvent(window->Tiles(), &key);
    EXPECT_TRUE(window->SpriteMenu()->isVisible());
    EXPECT_EQ(window->ChosenRow(), 1) << "the key keeps the chosen sprite";
    QStringList entries;
    for (const QAction* a : window->SpriteMenu()->actions())
        if (!a->isSeparator()) entries << a->text().remove('&');
    EXPECT_EQ(entries, (QStringList{"Export as PNG...", "Copy image", "Copy name", "Rename", "Delete",
                                    "Paste image", "Add images...", "Show information"}));
    window->SpriteMenu()->hide();

    QContextMenuEvent click(QContextMenuEvent::Mouse, over_first,
                            window->Tiles()->viewport()->mapToGlobal(over_first));
    QCoreApplication::sendEvent(window->Tiles()->viewport(), &click);
    EXPECT_TRUE(window->SpriteMenu()->isVisible());
    EXPECT_EQ(window->ChosenRow(), 0) << "the click chooses the tile under it";
    window->SpriteMenu()->hide();
}

// Help: the keys on F1, the manual page and About.
TEST_F(Use, TheHelpMenuHasTheKeysOnF1)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("One,ff9", build_sprite_file({tall_sprite()})));
    QMenu* help = nullptr;
    for (QAction* a : window->menuBar()->actions())
        if (a->text().remove('&') == "Help") help = a->menu();
    ASSERT_NE(help, nullptr);
    QStringList entries;
    for (const QAction* a : help->actions()) entries << a->text().remove('&');
    EXPECT_EQ(entries, (QStringList{"Keys", "Manual page", "About"}));
    EXPECT_EQ(help->actions()[0]->shortcut(), QKeySequence(Qt::Key_F1));
}

// Ratios, whole steps to 8:1, then half as large again each step.
TEST_F(Use, TheZoomIsToldAsARatio)
{
    const struct {
        int from, in, out;
    } steps[] = {{1, 2, 1}, {7, 8, 6}, {8, 12, 7}, {12, 18, 8}, {26, 40, 18}, {27, 40, 18}, {60, 64, 40}};
    for (const auto& s : steps) {
        EXPECT_EQ(zoom_in(s.from, SpriteCanvas::max_zoom), s.in) << s.from;
        EXPECT_EQ(zoom_out(s.from), s.out) << s.from;
    }
    ASSERT_NO_FATAL_FAILURE(OpenFile("One,ff9", build_sprite_file({tall_sprite()})));
    Choose(0);
    EXPECT_EQ(window->ZoomText(), zoom_ratio(window->Canvas()->Zoom()));
    window->Canvas()->SetZoom(8);
    QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(window->Canvas()->Zoom(), 12);
    EXPECT_EQ(window->ZoomText(), "12:1");
    QTest::keyClick(window, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(window->ZoomText(), "8:1");
}

// After Enter the arrows still choose; Escape leaves the large view.
TEST_F(Use, EnterLeavesTheArrowsOnTheTiles)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("Three,ff9", build_sprite_file({tall_sprite(), half_dpi(), masked8()})));
    Choose(0);
    window->Tiles()->setFocus();
    QTest::keyClick(window->Tiles(), Qt::Key_Return);
    QTest::keyClick(window->Tiles(), Qt::Key_Right);
    EXPECT_EQ(window->ChosenRow(), 1);
    window->Canvas()->setFocus();
    QTest::keyClick(window->Canvas(), Qt::Key_Escape);
    EXPECT_TRUE(window->Tiles()->hasFocus());
}

// The mask off shows the pixel it hid, as the add-on decodes the sprite
// without a mask; back on, it is hidden again.
TEST_F(Use, TheMaskOffShowsTheHiddenPixels)
{
    sprite_recipe masked = small_masked_sprite();
    sprite_recipe bare = masked;
    bare.mask.clear();
    ASSERT_NO_FATAL_FAILURE(OpenFile("Two,ff9", build_sprite_file({masked, bare})));
    const QImage bare_image = Whole(1);
    Choose(0);
    EXPECT_EQ(qAlpha(window->Canvas()->Image().pixel(0, 0)), 0);
    window->Canvas()->SetZoom(3);
    window->SetMaskOff(true);
    EXPECT_EQ(window->Canvas()->Zoom(), 3) << "the zoom stays";
    const QImage off = window->Canvas()->Image();
    EXPECT_EQ(off.convertToFormat(QImage::Format_ARGB32), bare_image.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(qAlpha(off.pixel(0, 0)), 255);
    window->SetMaskOff(false);
    EXPECT_EQ(qAlpha(window->Canvas()->Image().pixel(0, 0)), 0);
}

// On a dark desktop the checkerboard under the hidden pixels is dark too.
TEST_F(Use, TheCheckerboardFollowsADarkPalette)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("One,ff9", build_sprite_file({small_masked_sprite()})));
    Choose(0);
    window->Canvas()->SetZoom(1);
    const auto hidden = [&] { return window->Canvas()->grab().toImage().pixel(0, 0); };
    const QRgb light = hidden();
    EXPECT_TRUE(light == qRgb(204, 204, 204) || light == qRgb(153, 153, 153));
    QPalette dark = window->palette();
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, Qt::white);
    window->setPalette(dark);
    QCoreApplication::processEvents();
    const auto [d1, d2] = window->Canvas()->CheckerColours();
    EXPECT_LT(d1.lightness(), 128);
    EXPECT_LT(d2.lightness(), 128);
    const QRgb got = hidden();
    EXPECT_TRUE(got == d1.rgb() || got == d2.rgb()) << std::hex << got;
}

// Sorted by size, smallest first, ties in the file's order; by depth
// likewise.
TEST_F(Use, SortingBySizeAndDepth)
{
    sprite_recipe big;
    big.name = "big"; // 16 x 4, 4 bits
    big.mode = 27;
    big.width_words = 1;
    big.height_lines = 3;
    sprite_recipe one_bit;
    one_bit.name = "mono"; // 32 x 1, 1 bit
    one_bit.mode = 25;
    ASSERT_NO_FATAL_FAILURE(
        OpenFile("Sort,ff9", build_sprite_file({big, small_masked_sprite(), masked8(), one_bit})));
    const auto order = [&] {
        QStringList names;
        for (int row = 0; row < window->Tiles()->model()->rowCount(); ++row)
            names << window->Tiles()->model()->index(row, 0).data().toString();
        return names;
    };
    window->Bar()->Order()->setCurrentIndex(TileFilter::BySize);
    EXPECT_EQ(order(), (QStringList{"masked8", "sprite", "mono", "big"})); // 8, 16, 32, 64 pixels
    window->Bar()->Order()->setCurrentIndex(TileFilter::ByDepth);
    EXPECT_EQ(order(), (QStringList{"mono", "big", "sprite", "masked8"}));
    window->Bar()->Order()->setCurrentIndex(TileFilter::FileOrder);
    EXPECT_EQ(order(), (QStringList{"big", "sprite", "masked8", "mono"}));
}

// After a change, the mask off shows the sprite now at the chosen row, not
// the one that stood there before.
TEST_F(Use, TheMaskOffFollowsAChange)
{
    sprite_recipe first = small_masked_sprite();
    first.name = "first";
    sprite_recipe second = first;
    second.name = "second";
    for (uint32_t& word : second.image) word = ~word;
    sprite_recipe bare = second;
    bare.name = "bare";
    bare.mask.clear();
    ASSERT_NO_FATAL_FAILURE(OpenFile("Three,ff9", build_sprite_file({first, second, bare})));
    const QImage bare_image = Whole(2);
    Choose(0);
    window->SetMaskOff(true);
    ASSERT_EQ(window->DeleteSprites({0}), "");
    ASSERT_TRUE(wait_until([&] { return all_shown(window) && window->Sheet()->rowCount() == 2; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(window->ChosenRow(), 0);
    EXPECT_EQ(window->Canvas()->Image().convertToFormat(QImage::Format_ARGB32), bare_image);
}

// With a filter and a sort on, a tile's row is not its sprite's: F2 and
// Delete change the sprite the tile shows.
TEST_F(Use, EditsThroughAFilterAndASortReachTheChosenSprite)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("Fruit,ff9", named_sprites({"zeta", "pear_x", "apple_x", "kiwi"})));
    window->Bar()->Filter()->setText("_x");
    window->Bar()->Order()->setCurrentIndex(TileFilter::ByName);
    QAbstractItemModel* tiles = window->Tiles()->model();
    ASSERT_EQ(tiles->rowCount(), 2);
    ASSERT_EQ(tiles->index(0, 0).data().toString(), "apple_x");
    window->Tiles()->setCurrentIndex(tiles->index(0, 0));
    window->Tiles()->setFocus();

    // F2 opens the name on its tile; Enter renames.
    QTest::keyClick(window->Tiles(), Qt::Key_F2);
    QLineEdit* editor = window->NameEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "apple_x");
    editor->setText("fig_x");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return all_shown(window) && file_names(window).contains("fig_x"); }));
    EXPECT_EQ(file_names(window), (QStringList{"zeta", "pear_x", "fig_x", "kiwi"}));
    EXPECT_EQ(window->ChosenRow(), 2) << "the renamed sprite stays chosen";

    ASSERT_EQ(tiles->index(1, 0).data().toString(), "pear_x");
    window->Tiles()->setCurrentIndex(tiles->index(1, 0));
    QTest::keyClick(window->Tiles(), Qt::Key_Delete);
    ASSERT_TRUE(wait_until([&] { return all_shown(window) && window->Sheet()->rowCount() == 3; }));
    EXPECT_EQ(file_names(window), (QStringList{"zeta", "fig_x", "kiwi"}));
}

// Changes are undone and redone in turn, and the window tells whether the
// file is then as saved: back at the file as read or as saved, it is;
// anywhere else, it is not. A change made after an undo drops what could
// be redone.
TEST_F(Use, UndoAndRedoWalkTheHistory)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("Undo,ff9", named_sprites({"one", "two", "three"})));
    EXPECT_FALSE(window->Undo()) << "nothing to undo yet";
    EXPECT_FALSE(window->Redo()) << "nothing to redo yet";
    const auto names_are = [&](const QStringList& names) {
        return wait_until([&] { return all_shown(window) && file_names(window) == names; });
    };
    ASSERT_EQ(window->RenameSprite(0, "a"), "");
    ASSERT_EQ(window->RenameSprite(1, "b"), "");
    ASSERT_EQ(window->SaveTo(QString::fromStdString(file)), "");
    ASSERT_EQ(window->RenameSprite(2, "c"), "");
    ASSERT_TRUE(names_are({"a", "b", "c"}));
    const struct {
        bool undo; // else redo
        QStringList names;
        bool modified;
    } steps[] = {
        {true, {"a", "b", "three"}, false},    // as saved
        {true, {"a", "two", "three"}, true},   // before the save
        {true, {"one", "two", "three"}, true}, // as read: not as saved
        {false, {"a", "two", "three"}, true},  {false, {"a", "b", "three"}, false},
        {false, {"a", "b", "c"}, true},
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(s.undo ? window->Undo() : window->Redo()) << s.names.join(",").toStdString();
        ASSERT_TRUE(names_are(s.names)) << s.names.join(",").toStdString();
        EXPECT_EQ(window->Modified(), s.modified) << s.names.join(",").toStdString();
    }
    EXPECT_FALSE(window->Redo()) << "redone to the last change";
    EXPECT_EQ(window->Document()->UndoText(), "Rename");
    ASSERT_TRUE(window->Undo());
    ASSERT_TRUE(window->Undo());
    ASSERT_EQ(window->DeleteSprites({0}), "");
    ASSERT_TRUE(names_are({"two", "three"}));
    EXPECT_FALSE(window->Redo()) << "a new change drops what could be redone";
    EXPECT_EQ(window->Document()->UndoText(), "Delete");
    ASSERT_TRUE(window->Undo());
    ASSERT_TRUE(names_are({"a", "two", "three"}));
    EXPECT_EQ(window->Document()->RedoText(), "Delete");
}

// A drag carries PNG files for other programs and, while the tiles stand
// as in the file, the move that reorders them; sorted or filtered, tiles
// dropped among themselves change nothing.
TEST_F(Use, OneDragCarriesFilesAndTheMove)
{
    ASSERT_NO_FATAL_FAILURE(OpenFile("Drag,ff9", named_sprites({"one", "two", "three"})));
    // A real drag is offered only to widgets that take drops: the
    // viewport, where it arrives.
    EXPECT_TRUE(window->Tiles()->viewport()->acceptDrops());
    QAbstractItemModel* tiles = window->Tiles()->model();
    const auto drag_of = [&](int row) {
        return std::unique_ptr<QMimeData>(tiles->mimeData({tiles->index(row, 0)}));
    };

    window->Bar()->Order()->setCurrentIndex(TileFilter::ByName);
    ASSERT_EQ(tiles->index(0, 0).data().toString(), "one");
    std::unique_ptr<QMimeData> sorted = drag_of(2); // "two"
    ASSERT_NE(sorted, nullptr);
    EXPECT_EQ(sorted->urls().size(), 1);
    EXPECT_TRUE(sorted->hasFormat("image/png"));
    const QString move = window->Sheet()->mimeTypes().value(0);
    EXPECT_FALSE(sorted->hasFormat(move));
    EXPECT_FALSE(tiles->canDropMimeData(sorted.get(), Qt::MoveAction, 0, 0, {}));
    EXPECT_FALSE(tiles->dropMimeData(sorted.get(), Qt::MoveAction, 0, 0, {}));

    window->Bar()->Order()->setCurrentIndex(TileFilter::FileOrder);
    window->Bar()->Filter()->setText("t");
    std::unique_ptr<QMimeData> filtered = drag_of(0);
    EXPECT_FALSE(tiles->canDropMimeData(filtered.get(), Qt::MoveAction, 0, 0, {}));
    window->Bar()->Filter()->clear();

    std::unique_ptr<QMimeData> both = drag_of(2);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(QFileInfo(both->urls().value(0).toLocalFile()).fileName(), "Drag-2-three.png");
    EXPECT_TRUE(both->hasFormat("image/png"));
    EXPECT_TRUE(both->hasFormat(move));
    ASSERT_TRUE(tiles->canDropMimeData(both.get(), Qt::MoveAction, 0, 0, {}));
    ASSERT_TRUE(tiles->dropMimeData(both.get(), Qt::MoveAction, 0, 0, {}));
    ASSERT_TRUE(wait_until([&] { return all_shown(window) && file_names(window).front() == "three"; }));
    EXPECT_EQ(file_names(window), (QStringList{"three", "one", "two"}));
    EXPECT_TRUE(window->Modified());
}

TEST(ViewerWindowSize, ARememberedSizeIsKeptWithinTheScreen)
{
    const QRect small(0, 0, 1600, 1000);
    const QSize kept = ViewerWindow::ClampedSize(QSize(1800, 1200), small);
    EXPECT_LE(kept.width(), small.width());
    EXPECT_LE(kept.height(), small.height());
    EXPECT_EQ(ViewerWindow::ClampedSize(QSize(900, 600), small), QSize(900, 600));
    EXPECT_EQ(ViewerWindow::ClampedSize(QSize(20, 10), small), QSize(200, 200)) << "never too small to use";
    // The offscreen screen is smaller than the window's first size.
    ViewerWindow window(viewer->translator);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(window.width(), screen.width());
    EXPECT_LE(window.height(), screen.height());
}

// Bytes 0x80-0xFF in RISC OS Latin-1: in the tile, the panel and the
// filter; the file name keeps its safe form.
TEST_F(Use, NamesAreShownInRiscOsLatin1)
{
    sprite_recipe pound = tall_sprite();
    pound.name = "\xA3"
                 "cost\x8C";
    sprite_recipe other = tall_sprite();
    other.name = "\xA4"
                 "cost\x8C";
    ASSERT_NO_FATAL_FAILURE(OpenFile("Names,ff9", build_sprite_file({pound, other})));
    EXPECT_EQ(window->Sheet()->index(0).data().toString(), QString::fromUtf8("£cost…"));
    EXPECT_EQ(window->Sheet()->index(1).data().toString(), QString::fromUtf8("¤cost…"));
    Choose(0);
    EXPECT_EQ(window->Info()->Text(InfoPanel::Name), QString::fromUtf8("£cost…"));
    window->Bar()->Filter()->setText(QString::fromUtf8("£"));
    EXPECT_EQ(window->Tiles()->model()->rowCount(), 1);
    std::unique_ptr<QMimeData> drag(
        window->Tiles()->model()->mimeData({window->Tiles()->model()->index(0, 0)}));
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(QFileInfo(drag->urls()[0].toLocalFile()).fileName(), "Names-0-_cost_.png");
}

// Twelve sprites: indexes of two digits, the same names and bytes as
// `convert --all` writes.
TEST_F(Use, ExportNamesArePaddedAsConvertAllPadsThem)
{
    std::vector<sprite_recipe> sprites;
    for (int k = 0; k < 12; ++k) {
        sprite_recipe s = small_masked_sprite();
        s.name = "s" + std::to_string(k);
        sprites.push_back(s);
    }
    ASSERT_NO_FATAL_FAILURE(OpenFile("PsiFS,ff9", build_sprite_file(sprites)));
    fs::create_directories(dir / "window");
    fs::create_directories(dir / "command");
    ExportRun* job = window->ExportTo(QString::fromStdString(dir / "window"), true);
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(wait_until([&] { return job->Over(); }));
    EXPECT_TRUE(job->Job()->Failures().isEmpty()) << job->Job()->Failures().join("\n").toStdString();
    const run_result r =
        run({translate_path, "convert", "--all", "--space", "rgba32", "-d", dir / "command", file});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> window_names, command_names;
    for (const auto& entry : fs::directory_iterator(dir / "window"))
        window_names.push_back(entry.path().filename());
    for (const auto& entry : fs::directory_iterator(dir / "command"))
        command_names.push_back(entry.path().filename());
    std::sort(window_names.begin(), window_names.end());
    std::sort(command_names.begin(), command_names.end());
    ASSERT_EQ(window_names, command_names);
    ASSERT_EQ(window_names.size(), 12u);
    EXPECT_EQ(window_names[0], "PsiFS-00-s0.png");
    EXPECT_EQ(window_names[2], "PsiFS-02-s2.png");
    EXPECT_EQ(window_names[11], "PsiFS-11-s11.png");
    for (const std::string& name : window_names)
        EXPECT_TRUE(read_file(dir / "window" / name) == read_file(dir / "command" / name)) << name;
}

} // namespace
