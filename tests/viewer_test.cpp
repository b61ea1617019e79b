// SPDX-License-Identifier: MIT
// The sprite-file window, offscreen: a tile for every sprite as
// `riscos-sprite identify --all` lists them, the large view's pixels, the
// pixels' true shape, export as `convert --all` writes it, files dropped
// on it, files it refuses, and a file of thousands of sprites.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <array>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ExportRun.h"
#include "PlainText.h"
#include "SpriteCanvas.h"
#include "SpriteSheet.h"
#include "ViewerWindow.h"
#include "bitmap_png.h"
#include "mask_cases.h"
#include "output_file.h"
#include "sprite_area.h"
#include "sprite_walk.h"
#include "test_support.h"
#include "translate_gate.h"
#include "window_support.h"

namespace {

namespace fs = std::filesystem;

// Four sprites: plain, masked, mode 12 (pixels twice as tall as wide), and
// one whose mode has no depth, which the add-on refuses.
bytes fixture()
{
    sprite_recipe plain;
    plain.name = "plain";
    plain.mode = 27;
    plain.width_words = 1;
    plain.height_lines = 2;
    plain.image = {0x01234567, 0x89ABCDEF, 0x11111111, 0x22222222, 0x33333333, 0x44444444};
    sprite_recipe masked = small_masked_sprite();
    masked.name = "masked";
    sprite_recipe refused;
    refused.name = "refused";
    refused.mode = 3;
    return build_sprite_file({plain, masked, tall_sprite(), refused});
}

class Window : public WindowTest {
  protected:
    void SetUp() override
    {
        Show("Four,ff9", fixture());
        ASSERT_TRUE(wait_until([&] { return all_tiles(window->Sheet()); }));
    }
};

// What the sort and actual-size tiles go by is known from the headers
// before any tile is decoded, and agrees with what decoding gives.
TEST_F(Window, HeadersTellSizeAndDepthBeforeDecoding)
{
    SpriteSheet sheet(viewer->translator);
    sheet.Open(QString::fromStdString(file));
    ASSERT_TRUE(wait_until([&] { return sheet.Loaded(); }));
    std::vector<QSize> sizes;
    std::vector<int> depths;
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(sheet.Tile(size_t(row)), nullptr) << "not asked for yet";
        sizes.push_back(sheet.index(row).data(SpriteSheet::HeaderSizeRole).toSize());
        depths.push_back(sheet.index(row).data(SpriteSheet::HeaderDepthRole).toInt());
        EXPECT_EQ(sheet.Tile(size_t(row)), nullptr) << "the header alone was read";
    }
    ASSERT_TRUE(wait_until([&] { return all_tiles(&sheet); }));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(sizes[size_t(row)], sheet.index(row).data(SpriteSheet::SizeRole).toSize()) << row;
        EXPECT_EQ(depths[size_t(row)], sheet.index(row).data(SpriteSheet::DepthRole).toInt()) << row;
    }
    sprite_info info;
    ASSERT_TRUE(sheet.Header(0, &info));
    EXPECT_EQ(QSize(int(info.width), int(info.height)), sizes[0]);
    EXPECT_FALSE(sheet.Header(99, &info));
}

TEST_F(Window, ATileForEverySpriteAsIdentifyListsThem)
{
    const run_result r = run({translate_path, "identify", "--all", file});
    std::istringstream lines(r.out);
    std::vector<std::string> listed;
    for (std::string line; std::getline(lines, line);) listed.push_back(line);
    SpriteSheet* sheet = window->Sheet();
    ASSERT_EQ(sheet->rowCount(), 4);
    ASSERT_EQ(listed.size(), 4u) << r.out;
    for (int row = 0; row < 4; ++row) {
        const QModelIndex at = sheet->index(row);
        const std::string name = at.data(Qt::DisplayRole).toString().toStdString();
        const std::string expected = file + "[" + std::to_string(row) + "] " + name + ": ";
        ASSERT_EQ(listed[size_t(row)].rfind(expected, 0), 0u) << listed[size_t(row)];
        const QSize size = at.data(SpriteSheet::SizeRole).toSize();
        if (row == 3) {
            EXPECT_FALSE(size.isValid());
            EXPECT_EQ(at.data(SpriteSheet::RefusalRole).toString().toStdString(),
                      "Four,ff9[3] refused: mode 3 has no pixels (a text mode)");
            EXPECT_NE(listed[3].find("mode 3 has no pixels (a text mode)"), std::string::npos);
            continue;
        }
        const std::string says = "RiscOSSprite " + std::to_string(size.width()) + "x" +
                                 std::to_string(size.height()) + " " +
                                 std::to_string(at.data(SpriteSheet::DepthRole).toInt()) + "bpp";
        EXPECT_EQ(listed[size_t(row)].substr(expected.size(), says.size()), says) << name;
    }
    EXPECT_EQ(window->Message(), "");
}

// The large view, grabbed, against `riscos-sprite convert --space rgba32` of
// the sprite alone: opaque pixels exactly, transparent ones over the
// checkerboard.
TEST_F(Window, TheLargeViewShowsThePixelsTheAddOnGives)
{
    const bytes data = read_file(file);
    const sprite_list list = list_sprites(data.data(), data.size());
    for (const int row : {0, 1}) {
        write_file(dir / "one.spr", one_sprite_file(data.data(), list.sprites[size_t(row)]));
        const rgba_image expected = rgba32_reference(dir / "one.spr", dir);
        Choose(row);
        for (const int zoom : {1, 3}) {
            window->Canvas()->SetZoom(zoom);
            QCoreApplication::processEvents();
            const QImage shot = window->Canvas()->grab().toImage();
            ASSERT_EQ(shot.size(), QSize(int(expected.width) * zoom, int(expected.height) * zoom));
            for (uint32_t y = 0; y < expected.height; ++y)
                for (uint32_t x = 0; x < expected.width; ++x) {
                    const uint8_t* e = expected.at(x, y);
                    for (const int dy : {0, zoom - 1})
                        for (const int dx : {0, zoom - 1}) {
                            const QRgb got = shot.pixel(int(x) * zoom + dx, int(y) * zoom + dy);
                            if (e[3] == 255) {
                                EXPECT_EQ(got, qRgb(e[0], e[1], e[2])) << row << " at " << x << "," << y;
                            } else {
                                EXPECT_TRUE(got == qRgb(204, 204, 204) || got == qRgb(153, 153, 153))
                                    << row << " at " << x << "," << y << ": the checkerboard";
                            }
                        }
                }
        }
    }
}

TEST_F(Window, Mode12PixelsAreTwiceAsTall)
{
    Choose(2);
    window->Canvas()->SetZoom(1);
    EXPECT_EQ(window->Canvas()->sizeHint(), QSize(8, 8)); // 8 x 4 pixels
    window->Canvas()->SetZoom(3);
    EXPECT_EQ(window->Canvas()->sizeHint(), QSize(24, 24));
    Choose(0);
    window->Canvas()->SetZoom(1);
    EXPECT_EQ(window->Canvas()->sizeHint(), QSize(16, 3)) << "mode 27 pixels are square";
}

TEST_F(Window, KeysZoomAndThePointerSaysThePixel)
{
    Choose(0);
    window->Canvas()->SetZoom(2);
    QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(window->Canvas()->Zoom(), 3);
    QTest::keyClick(window, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(window->Canvas()->Zoom(), 1);
    window->Canvas()->SetZoom(4);
    QTest::mouseMove(window->Canvas(), QPoint(2, 3));
    QCoreApplication::processEvents();
    const QRgb p = window->Canvas()->Image().pixel(0, 0);
    EXPECT_EQ(window->PixelText(), QString("0, 0: #%1%2%3, alpha 255")
                                       .arg(qRed(p), 2, 16, QChar('0'))
                                       .arg(qGreen(p), 2, 16, QChar('0'))
                                       .arg(qBlue(p), 2, 16, QChar('0')));
    // The arrows move through the tiles.
    window->Tiles()->setFocus();
    QTest::keyClick(window->Tiles(), Qt::Key_Right);
    EXPECT_EQ(window->Tiles()->currentIndex().row(), 1);
}

// Names in `folder`, sorted.
std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Clicks the button of `box` that says `text` (mnemonics aside).
bool click(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text().remove('&') == text) {
            button->click();
            return true;
        }
    return false;
}

// The same names and the same bytes as `convert --all`, in full colour; the
// one refused told in a box.
TEST_F(Window, ExportWritesWhatConvertAllWrites)
{
    fs::create_directories(dir / "window");
    fs::create_directories(dir / "command");
    ExportRun* job = window->ExportTo(QString::fromStdString(dir / "window"), true);
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(wait_until([&] { return job->Over(); }));
    const QStringList failures = job->Job()->Failures();
    ASSERT_EQ(failures.size(), 1) << failures.join("\n").toStdString();
    EXPECT_EQ(failures[0].toStdString(), "Four,ff9[3] refused: mode 3 has no pixels (a text mode)");
    ASSERT_NE(job->Box(), nullptr);
    EXPECT_EQ(job->Box()->text(), failures[0]);
    EXPECT_FALSE(job->Job()->Cancelled());
    EXPECT_EQ(job->Job()->Written(), 3u);
    const run_result r =
        run({translate_path, "convert", "--all", "--space", "rgba32", "-d", dir / "command", file});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    const std::vector<std::string> names = names_in(dir / "command");
    ASSERT_EQ(names, (std::vector<std::string>{"Four-0-plain.png", "Four-1-masked.png", "Four-2-tall.png"}));
    EXPECT_EQ(names_in(dir / "window"), names);
    for (const std::string& name : names)
        EXPECT_TRUE(read_file(dir / "window" / name) == read_file(dir / "command" / name)) << name;
}

// Names that stand already are replaced only when the user says so: Cancel
// writes nothing, Skip writes the others, Replace all; the question shows
// the folder's name as written, markup and all.
TEST_F(Window, ExportAsksBeforeReplacing)
{
    const std::string out = dir / "<b>out</b>";
    fs::create_directories(out);
    const bytes old = {'o', 'l', 'd'};
    write_file(out + "/Four-0-plain.png", old);
    write_file(out + "/Four-2-tall.png", old);
    const struct {
        const char* button;
        bool cancelled;
        size_t written;
        std::vector<std::string> kept; // still the old bytes
    } cases[] = {
        {"Cancel", true, 0, {"Four-0-plain.png", "Four-2-tall.png"}},
        {"Skip them", false, 1, {"Four-0-plain.png", "Four-2-tall.png"}},
        {"Replace", false, 3, {}},
    };
    for (const auto& c : cases) {
        fs::remove(out + "/Four-1-masked.png");
        for (const char* name : {"/Four-0-plain.png", "/Four-2-tall.png"}) write_file(out + name, old);
        ExportRun* run = window->ExportTo(QString::fromStdString(out), true);
        ASSERT_NE(run, nullptr) << c.button;
        ASSERT_TRUE(wait_until([&] { return run->Box() != nullptr; })) << c.button;
        QMessageBox* box = run->Box();
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_TRUE(box->text().contains(QString::fromStdString(out))) << box->text().toStdString();
        EXPECT_TRUE(box->text().contains("2 files already exist in")) << box->text().toStdString();
        EXPECT_TRUE(box->text().contains("\"Four-0-plain.png\", \"Four-2-tall.png\""))
            << box->text().toStdString();
        ASSERT_TRUE(click(box, c.button)) << c.button;
        ASSERT_TRUE(wait_until([&] { return run->Over(); })) << c.button;
        EXPECT_EQ(run->Job()->Cancelled(), c.cancelled) << c.button;
        EXPECT_EQ(run->Job()->Written(), c.written) << c.button;
        for (const char* name : {"Four-0-plain.png", "Four-1-masked.png", "Four-2-tall.png"}) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), name) != c.kept.end();
            if (c.cancelled && !kept) {
                EXPECT_FALSE(fs::exists(out + "/" + name)) << c.button << " " << name;
                continue;
            }
            const bytes now = read_file(out + "/" + name);
            EXPECT_EQ(now == old, kept) << c.button << " " << name;
            rgba_image png;
            EXPECT_EQ(decode_png(now, &png), !kept) << c.button << " " << name;
        }
        EXPECT_EQ(names_in(out).size(), c.cancelled ? 2u : 3u) << c.button << ": nothing else left";
    }
    // One name: replace it or not, nothing to skip.
    window->ChooseRow(0);
    ExportRun* run = window->ExportTo(QString::fromStdString(out), false);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(wait_until([&] { return run->Box() != nullptr; }));
    EXPECT_TRUE(run->Box()->text().startsWith("\"Four-0-plain.png\" already exists in"))
        << run->Box()->text().toStdString();
    EXPECT_FALSE(click(run->Box(), "Skip them"));
    ASSERT_TRUE(click(run->Box(), "Cancel"));
    ASSERT_TRUE(wait_until([&] { return run->Over(); }));
}

// Links planted at the names, to a file outside the folder, to one inside
// it and to nothing, and a pipe: Replace replaces the links and the pipe
// themselves, never writes what they name, and never waits on the pipe.
TEST_F(Window, ExportNeverWritesThroughALink)
{
    const std::string out = dir / "export";
    fs::create_directories(out);
    fs::create_directories(dir / "victim");
    const bytes precious = {'k', 'e', 'e', 'p'};
    write_file(dir / "victim" / "precious.txt", precious);
    write_file(out + "/inside.txt", precious);
    fs::create_symlink("../victim/precious.txt", out + "/Four-0-plain.png");
    fs::create_symlink("inside.txt", out + "/Four-1-masked.png");
    fs::create_symlink("../victim/none", out + "/Four-2-tall.png");
    ASSERT_EQ(::mkfifo((out + "/Four-3-refused.png").c_str(), 0600), 0);
    ExportRun* run = window->ExportTo(QString::fromStdString(out), true);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(wait_until([&] { return run->Box() != nullptr; }));
    const std::string text = run->Box()->text().toStdString();
    EXPECT_NE(text.find("4 files already exist in"), std::string::npos) << text;
    EXPECT_NE(
        text.find(
            "3 of them are symbolic links, 2 to somewhere outside the folder: a link is replaced itself"),
        std::string::npos)
        << text;
    ASSERT_TRUE(click(run->Box(), "Replace"));
    ASSERT_TRUE(wait_until([&] { return run->Over(); }));
    EXPECT_EQ(run->Job()->Written(), 3u);
    EXPECT_EQ(read_file(dir / "victim" / "precious.txt"), precious);
    EXPECT_EQ(read_file(out + "/inside.txt"), precious);
    EXPECT_EQ(names_in(dir / "victim"), std::vector<std::string>{"precious.txt"});
    for (const char* name : {"Four-0-plain.png", "Four-1-masked.png", "Four-2-tall.png"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out + "/" + name))) << name;
        rgba_image png;
        EXPECT_TRUE(decode_png(read_file(out + "/" + name), &png)) << name;
    }
    // The refused sprite wrote nothing: the pipe stands, unopened.
    EXPECT_TRUE(fs::is_fifo(out + "/Four-3-refused.png"));
    EXPECT_EQ(names_in(out).size(), 5u) << "nothing else left";
}

// The rules the window writes by, where the name changes between the look
// and the write: `keep` leaves what appeared, `replace` replaces a file or
// a link, never what a link names; neither leaves its temporary file.
TEST(ExportFiles, NamesTakenMeanwhile)
{
    TempDir dir;
    const bytes mine = {'n', 'e', 'w'}, theirs = {'t', 'h', 'e', 'i', 'r', 's'};
    const struct {
        const char* what;
        at_target rule;
        bool link; // a link to "theirs" appears, else a file
        int error;
    } cases[] = {
        {"keep, a file", at_target::keep, false, EEXIST},  {"keep, a link", at_target::keep, true, EEXIST},
        {"replace, a file", at_target::replace, false, 0}, {"replace, a link", at_target::replace, true, 0},
        {"follow, a link", at_target::follow, true, 0},
    };
    for (const auto& c : cases) {
        const std::string target = dir / "out.png", other = dir / "theirs";
        write_file(other, theirs);
        OutputFile file;
        if (c.rule == at_target::follow) fs::create_symlink("theirs", target);
        ASSERT_EQ(file.Open(target, c.rule), 0) << c.what;
        ASSERT_EQ(file.Stream().Write(mine.data(), mine.size()), ssize_t(mine.size())) << c.what;
        if (c.rule != at_target::follow) {
            if (c.link)
                fs::create_symlink("theirs", target);
            else
                write_file(target, theirs);
        }
        EXPECT_EQ(file.Commit(), c.error) << c.what;
        const bool replaced_link = c.rule == at_target::replace;
        EXPECT_EQ(fs::is_symlink(target), c.link && !replaced_link) << c.what;
        EXPECT_EQ(read_file(target), c.error == 0 ? mine : theirs) << c.what;
        EXPECT_EQ(read_file(other), c.rule == at_target::follow ? mine : theirs) << c.what;
        EXPECT_EQ(names_in(dir.Path()), (std::vector<std::string>{"out.png", "theirs"})) << c.what;
        fs::remove(target);
        fs::remove(other);
    }
}

// A tile's tooltip as QToolTip shows it: rich text when it looks like it.
std::string tooltip_as_shown(const QModelIndex& tile)
{
    const QString tip = tile.data(Qt::ToolTipRole).toString();
    if (!Qt::mightBeRichText(tip)) return tip.toStdString();
    QTextDocument shown;
    shown.setHtml(tip);
    return shown.toPlainText().toStdString();
}

// A refused sprite's tile says why in a few words that fit it; its tooltip
// and the large view give the whole message.
TEST_F(Window, ARefusedTileSaysWhy)
{
    const QModelIndex refused = window->Sheet()->index(3);
    const std::string whole = "Four,ff9[3] refused: mode 3 has no pixels (a text mode)";
    EXPECT_EQ(refused.data(SpriteSheet::BriefRole).toString().toStdString(), "text mode 3");
    EXPECT_EQ(tooltip_as_shown(refused), whole);
    EXPECT_EQ(refused.data(Qt::ToolTipRole).toString(), plain_tooltip(QString::fromStdString(whole)));
    Choose(3);
    EXPECT_EQ(window->Canvas()->Words().toStdString(), whole);
    EXPECT_TRUE(window->Canvas()->Image().isNull());
    const QSize box = window->Canvas()->sizeHint();
    EXPECT_GT(box.width(), 0);
    EXPECT_GT(box.height(), 0);
    // Choosing a sprite that shows puts its picture back.
    Choose(0);
    EXPECT_TRUE(window->Canvas()->Words().isEmpty());
    EXPECT_FALSE(window->Canvas()->Image().isNull());
}

// A file of new-format sprites with one-bit and alpha masks: a tile for
// each, none refused (what they show is read_test's).
TEST(ViewerWindow, NewFormatMasksEachHaveATile)
{
    const std::vector<mask_case> cases = mask_cases();
    std::vector<sprite_recipe> recipes;
    for (const mask_case& c : cases) recipes.push_back(c.recipe);
    TempDir dir;
    const std::string file = dir / "icons,ff9";
    write_file(file, build_sprite_file(recipes));
    ViewerWindow window(viewer->translator);
    window.Open(QString::fromStdString(file));
    ASSERT_TRUE(wait_until([&] { return all_tiles(window.Sheet()); }));
    ASSERT_EQ(window.Sheet()->rowCount(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const QModelIndex at = window.Sheet()->index(int(i));
        EXPECT_TRUE(at.data(SpriteSheet::RefusalRole).toString().isEmpty()) << cases[i].label;
        EXPECT_FALSE(at.data(SpriteSheet::ImageRole).value<QImage>().isNull()) << cases[i].label;
    }
}

// Files of several sprites, as applications' !Sprites files are: a tile
// for every one, none refused.
TEST(ViewerWindow, RealFilesOpenWithAllTheirSprites)
{
    if (!have_real_sprites()) GTEST_SKIP() << "no shared sprites at " << sprites_dir;
    for (const manifest_row& row : read_manifest()) {
        if (row.sprite_count < 2) continue;
        const std::string file = std::string(sprites_dir) + "/" + row.file;
        ViewerWindow window(viewer->translator);
        window.Open(QString::fromStdString(file));
        ASSERT_TRUE(wait_until([&] { return all_tiles(window.Sheet()); })) << row.file;
        ASSERT_EQ(window.Sheet()->rowCount(), row.sprite_count) << row.file;
        for (int i = 0; i < row.sprite_count; ++i) {
            const QModelIndex at = window.Sheet()->index(i);
            EXPECT_TRUE(at.data(SpriteSheet::RefusalRole).toString().isEmpty())
                << at.data(SpriteSheet::RefusalRole).toString().toStdString();
        }
    }
}

void write_png_picture(const std::string& path, uint32 width, uint32 height, uint32 colours)
{
    write_file(path, png_picture(width, height, [colours](uint32 i) {
                   return std::array<uint8, 3>{uint8(i % colours * 60), uint8(200 - i % colours * 30), 7};
               }));
}

std::vector<std::string> names_of(const bytes& file)
{
    sprite_area area;
    EXPECT_EQ(split_sprite_file(file.data(), file.size(), &area).message, "");
    std::vector<std::string> names;
    for (const auto& s : area.sprites) names.push_back(name_of_sprite(s));
    return names;
}

std::vector<std::string> shown_names(ViewerWindow* window)
{
    std::vector<std::string> names;
    for (int row = 0; row < window->Sheet()->rowCount(); ++row)
        names.push_back(window->Sheet()->index(row).data().toString().toStdString());
    return names;
}

// The window edits its file: a PNG added, a sprite renamed, one deleted,
// one moved and the move undone, and the file saved whole, the sprites it
// did not touch byte for byte as they were.
TEST_F(Window, EditsAndSavesTheFile)
{
    const auto decoded = [&] { return wait_until([&] { return all_tiles(window->Sheet()); }); };
    write_png_picture(dir / "New Icon.png", 5, 3, 3);
    EXPECT_FALSE(window->Modified());
    ASSERT_EQ(window->AddImages({QString::fromStdString(dir / "New Icon.png")}), "");
    ASSERT_TRUE(added(window)) << window->AddProblem().toStdString();
    ASSERT_TRUE(decoded());
    EXPECT_TRUE(window->Modified());
    EXPECT_TRUE(window->windowTitle().contains("Four,ff9"));
    EXPECT_EQ(shown_names(window),
              (std::vector<std::string>{"plain", "masked", "tall", "refused", "new_icon"}));
    EXPECT_EQ(window->Tiles()->currentIndex().row(), 4) << "the added sprite is chosen";
    EXPECT_EQ(window->Sheet()->index(4).data(SpriteSheet::SizeRole).toSize(), QSize(5, 3));

    EXPECT_NE(window->RenameSprite(4, "Masked"), "") << "a name taken";
    EXPECT_NE(window->RenameSprite(4, "far too long a name"), "");
    ASSERT_EQ(window->RenameSprite(4, "Added"), "");
    ASSERT_TRUE(decoded());
    ASSERT_EQ(window->DeleteSprites({1}), "");
    ASSERT_TRUE(decoded());
    EXPECT_EQ(shown_names(window), (std::vector<std::string>{"plain", "tall", "refused", "added"}));
    ASSERT_EQ(window->MoveSprites({3}, 0), "");
    ASSERT_TRUE(decoded());
    EXPECT_EQ(shown_names(window), (std::vector<std::string>{"added", "plain", "tall", "refused"}));
    EXPECT_TRUE(window->Undo());
    ASSERT_TRUE(decoded());
    EXPECT_EQ(window->Document()->UndoText(), "Delete") << "the change before it is next";
    EXPECT_EQ(shown_names(window), (std::vector<std::string>{"plain", "tall", "refused", "added"}));

    const std::string saved = dir / "Saved,ff9";
    ASSERT_EQ(window->SaveTo(QString::fromStdString(saved)), "");
    EXPECT_FALSE(window->Modified());
    EXPECT_TRUE(window->windowTitle().contains("Saved,ff9"));
    const bytes out = read_file(saved);
    EXPECT_EQ(names_of(out), (std::vector<std::string>{"plain", "tall", "refused", "added"}));
    sprite_area before, after;
    const bytes original = fixture();
    ASSERT_EQ(split_sprite_file(original.data(), original.size(), &before).what, outcome::ok);
    ASSERT_EQ(split_sprite_file(out.data(), out.size(), &after).what, outcome::ok);
    EXPECT_EQ(after.sprites[0], before.sprites[0]);
    EXPECT_EQ(after.sprites[1], before.sprites[2]);
    EXPECT_EQ(after.sprites[2], before.sprites[3]);
    EXPECT_EQ(read_file(file), original) << "the file opened is as it was";

    // A save that cannot be written leaves the window's changes unsaved.
    ASSERT_EQ(window->RenameSprite(0, "first"), "");
    EXPECT_NE(window->SaveTo(QString::fromStdString(dir / "no such folder" / "x,ff9")), "");
    EXPECT_TRUE(window->Modified());
    ASSERT_EQ(window->SaveTo(QString::fromStdString(saved)), "");
}

// Saving keeps the file's mode, and refuses a file its user may not write
// to, as an editor does: the changes stay, unsaved.
TEST_F(Window, SavingKeepsTheModeAndRefusesAReadOnlyFile)
{
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    ASSERT_EQ(window->RenameSprite(0, "first"), "");
    ASSERT_EQ(window->SaveTo(QString::fromStdString(file)), "");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
    EXPECT_EQ(names_of(read_file(file)).front(), "first");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const bytes saved = read_file(file);
    ASSERT_EQ(window->RenameSprite(0, "again"), "");
    const QString problem = window->SaveTo(QString::fromStdString(file));
    EXPECT_TRUE(problem.contains("read-only") && problem.contains("Save as")) << problem.toStdString();
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(read_file(file), saved);
}

// Saving over a file that another program changed since the window read
// it asks first, as editors do: Cancel keeps both, Reload shows theirs and
// drops the window's changes, Overwrite puts the window's in its place.
TEST_F(Window, SavingOverAChangeOnDiskAsks)
{
    QAction* save = nullptr;
    for (QAction* action : window->findChildren<QAction*>())
        if (action->text() == "&Save") save = action;
    ASSERT_NE(save, nullptr);
    const auto change_here_and_there = [&](const char* theirs) {
        sprite_recipe r = small_masked_sprite();
        r.name = theirs;
        write_file(dir / "new,ff9", build_sprite_file({r}));
        fs::rename(dir / "new,ff9", file);
        return window->RenameSprite(0, "mine");
    };
    ASSERT_EQ(change_here_and_there("theirs"), "");
    EXPECT_TRUE(window->ChangedOnDisk());
    const QString refused = window->SaveTo(QString::fromStdString(file));
    EXPECT_TRUE(refused.contains("Four,ff9 has changed on disk since it was read; nothing was saved"))
        << refused.toStdString();
    const struct {
        const char* button;
        std::vector<std::string> on_disk; // afterwards
        bool modified;
    } answers[] = {
        {"Cancel", {"theirs"}, true},
        {"Reload", {"theirs"}, false},
        {"Overwrite", {"mine"}, false},
    };
    for (const auto& a : answers) {
        // What the window reloaded, changed here and there again.
        if (std::string(a.button) == "Overwrite") {
            ASSERT_EQ(change_here_and_there("theirs2"), "");
        }
        QString asked;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            asked = box->text();
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_TRUE(click(box, a.button)) << a.button;
        });
        save->trigger();
        EXPECT_TRUE(asked.contains("Four,ff9 has changed on disk since it was read")) << asked.toStdString();
        if (std::string(a.button) == "Reload") {
            ASSERT_TRUE(
                wait_until([&] { return shown_names(window) == a.on_disk && all_tiles(window->Sheet()); }));
        }
        EXPECT_EQ(names_of(read_file(file)), a.on_disk) << a.button;
        EXPECT_EQ(window->Modified(), a.modified) << a.button;
        EXPECT_EQ(window->ChangedOnDisk(), a.modified) << a.button;
    }
}

// Dragging tiles among themselves reorders the file, through the model's
// drop as a view delivers it.
TEST_F(Window, DraggedTilesReorder)
{
    SpriteSheet* sheet = window->Sheet();
    std::unique_ptr<QMimeData> dragged(sheet->mimeData({sheet->index(0), sheet->index(1)}));
    EXPECT_TRUE(sheet->flags(sheet->index(0)) & Qt::ItemIsDragEnabled);
    ASSERT_TRUE(sheet->dropMimeData(dragged.get(), Qt::MoveAction, 4, 0, {}));
    ASSERT_TRUE(wait_until([&] { return shown_names(window).front() == "tall" && all_tiles(sheet); }));
    EXPECT_EQ(shown_names(window), (std::vector<std::string>{"tall", "refused", "plain", "masked"}));
    EXPECT_TRUE(window->Modified());
    EXPECT_TRUE(window->Undo());
    ASSERT_TRUE(wait_until([&] { return shown_names(window).front() == "plain" && all_tiles(sheet); }));
    EXPECT_FALSE(window->Modified()) << "undone to the file as saved";
}

// Images dropped on an empty window make a new file, saved where asked.
TEST(ViewerWindow, DroppedImagesMakeAFile)
{
    TempDir dir;
    write_png_picture(dir / "one.png", 4, 4, 2);
    write_png_picture(dir / "two.png", 9, 2, 16);
    ViewerWindow window(viewer->translator);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "one.png")),
                  QUrl::fromLocalFile(QString::fromStdString(dir / "two.png"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    ASSERT_TRUE(added(&window)) << window.AddProblem().toStdString();
    ASSERT_NE(window.Sheet(), nullptr) << window.statusBar()->currentMessage().toStdString();
    ASSERT_TRUE(wait_until([&] { return all_tiles(window.Sheet()); }));
    EXPECT_EQ(shown_names(&window), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(window.windowTitle().startsWith("Untitled"));
    ASSERT_EQ(window.SaveTo(QString::fromStdString(dir / "Sprites,ff9")), "");
    EXPECT_EQ(names_of(read_file(dir / "Sprites,ff9")), (std::vector<std::string>{"one", "two"}));
    // Pasted and dropped pictures as images.
    QImage pasted(3, 3, QImage::Format_ARGB32);
    pasted.fill(qRgba(10, 20, 30, 255));
    ASSERT_EQ(window.AddImage(pasted, "Pasted"), "");
    ASSERT_TRUE(added(&window));
    ASSERT_TRUE(wait_until([&] { return all_tiles(window.Sheet()) && window.Sheet()->rowCount() == 3; }));
    ASSERT_NE(window.Sheet()->Tile(2), nullptr);
    EXPECT_EQ(window.Sheet()->Tile(2)->image.pixel(1, 1), qRgba(10, 20, 30, 255));
    ASSERT_EQ(window.SaveTo(QString::fromStdString(dir / "Sprites,ff9")), "");
}

// Work on the worker held still until the test lets it go.
class Gate {
  public:
    std::function<void()> Hold()
    {
        return [this] {
            std::unique_lock<std::mutex> hold(fLock);
            fReached = true;
            fChanged.wait(hold, [this] { return fOpen; });
        };
    }
    bool Reached()
    {
        const std::lock_guard<std::mutex> hold(fLock);
        return fReached;
    }
    void Open()
    {
        const std::lock_guard<std::mutex> hold(fLock);
        fOpen = true;
        fChanged.notify_all();
    }

  private:
    std::mutex fLock;
    std::condition_variable fChanged;
    bool fReached = false, fOpen = false;
};

void paste_in(ViewerWindow* window)
{
    for (QAction* action : window->findChildren<QAction*>())
        if (action->shortcut() == QKeySequence(QKeySequence::Paste)) action->trigger();
}

// A pasted picture is made into a sprite away from the window: while its
// decoding is held, the window goes on answering; let go, it becomes a
// sprite of the file.
TEST(ViewerWindow, PastedPicturesAreMadeAwayFromTheWindow)
{
    ViewerWindow window(viewer->translator);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    Gate gate;
    window.SetAddingGate(gate.Hold());
    const bytes png = png_picture(6, 4, [](uint32 i) {
        return std::array<uint8, 3>{uint8(i % 3 * 90), 9, 9};
    });
    auto* data = new QMimeData;
    data->setData("image/png", QByteArray(reinterpret_cast<const char*>(png.data()), int(png.size())));
    QApplication::clipboard()->setMimeData(data);
    paste_in(&window);
    ASSERT_TRUE(wait_until([&] { return gate.Reached(); }));
    bool answered = false;
    QTimer::singleShot(0, &window, [&] { answered = true; });
    EXPECT_TRUE(wait_until([&] { return answered; })) << "the window answers while the picture is held";
    EXPECT_TRUE(window.Adding());
    EXPECT_TRUE(window.statusBar()->currentMessage().startsWith("Adding"))
        << window.statusBar()->currentMessage().toStdString();
    EXPECT_EQ(window.Sheet(), nullptr) << "nothing is changed until the sprite is made";
    EXPECT_NE(window.AddImage(QImage(2, 2, QImage::Format_ARGB32), "more"), "") << "one addition at a time";
    gate.Open();
    ASSERT_TRUE(added(&window)) << window.AddProblem().toStdString();
    ASSERT_NE(window.Sheet(), nullptr);
    ASSERT_TRUE(wait_until([&] { return all_tiles(window.Sheet()); }));
    EXPECT_EQ(shown_names(&window), std::vector<std::string>{"pasted"});
    EXPECT_EQ(window.Sheet()->index(0).data(SpriteSheet::SizeRole).toSize(), QSize(6, 4));
}

// A picture is judged from the size it states before it is decoded, and
// from the colours of its first rows: a small file claiming a picture of
// 20000 x 20000 in full colour (two rows of it there), or a side the
// readers refuse, is refused as too large, dropped or pasted, though the
// rest of its data is missing.
TEST(ViewerWindow, LargePicturesAreJudgedBeforeTheyAreDecoded)
{
    TempDir dir;
    const bytes colourful =
        restated_png(png_picture(20000, 2,
                                 [](uint32 i) {
                                     return std::array<uint8, 3>{uint8(i), uint8(i >> 8), 7};
                                 }),
                     20000, 20000);
    write_file(dir / "colourful.png", colourful);
    const bytes claim = restated_png(black_png(1, 1), 2147483647, 1);
    ViewerWindow window(viewer->translator);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();

    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "colourful.png"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    EXPECT_FALSE(added(&window));
    const std::string why = window.AddProblem().toStdString();
    EXPECT_EQ(why.rfind(dir / "colourful.png: too large: 20000 x 20000 would need ", 0), 0u) << why;
    EXPECT_NE(why.find(" MiB, more than the 1024 MiB allowed"), std::string::npos) << why;

    auto* data = new QMimeData;
    data->setData("image/png", QByteArray(reinterpret_cast<const char*>(claim.data()), int(claim.size())));
    QApplication::clipboard()->setMimeData(data);
    paste_in(&window);
    EXPECT_FALSE(added(&window));
    EXPECT_EQ(
        window.AddProblem().toStdString(),
        "pasted: too large: 2147483647 x 1 pixels: a bitmap stream states no side longer than 16777216");
    EXPECT_EQ(window.Sheet(), nullptr);
}

// A dropped file is judged by what it is before a byte of it is read: a
// file of 40 GiB (with nothing stored) by its size, a pipe that no program
// writes into at once, never waited on.
TEST(ViewerWindow, DroppedFilesAreJudgedBeforeTheyAreRead)
{
    TempDir dir;
    write_file(dir / "huge.png", bytes{});
    std::filesystem::resize_file(std::filesystem::path(dir / "huge.png"), uintmax_t(40) << 30);
    const WriterlessPipe pipe(dir / "pipe.png");
    ViewerWindow window(viewer->translator);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    EXPECT_EQ(window.AddImages({QString::fromStdString(dir / "huge.png")}), "");
    EXPECT_FALSE(added(&window));
    EXPECT_EQ(window.AddProblem().toStdString(),
              dir / "huge.png: too large: the file takes 40960 MiB, more than the 1024 MiB allowed");
    EXPECT_EQ(window.AddImages({QString::fromStdString(pipe.Path())}), "");
    EXPECT_FALSE(added(&window));
    EXPECT_EQ(window.AddProblem().toStdString(), pipe.Path() + ": not a regular file");
    EXPECT_EQ(window.Sheet(), nullptr);
    // Pasted, it is no picture; dropped on a window of no file, no picture
    // to read but a file to open, refused as one.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(pipe.Path()))});
    QApplication::clipboard()->setMimeData(data);
    paste_in(&window);
    ViewerWindow empty(viewer->translator);
    empty.setAttribute(Qt::WA_DeleteOnClose, false);
    empty.show();
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(pipe.Path()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&empty, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&empty, &drop);
    ASSERT_NE(empty.Sheet(), nullptr) << "opened as a sprite file";
    EXPECT_TRUE(wait_until([&] {
        return empty.Message().toStdString() == pipe.Path() + ": not a regular file";
    })) << empty.Message().toStdString();
    EXPECT_FALSE(pipe.WriterCame()) << "the pipe was waited on";
}

// A file that would lose part of itself if rewritten is shown but not
// changed.
TEST(ViewerWindow, AFileThatCannotBeRewrittenIsNotChanged)
{
    TempDir dir;
    bytes data = fixture();
    data.insert(data.end(), {1, 2, 3, 4});
    write_file(dir / "Tail,ff9", data);
    write_png_picture(dir / "one.png", 4, 4, 2);
    ViewerWindow window(viewer->translator);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.Open(QString::fromStdString(dir / "Tail,ff9"));
    ASSERT_TRUE(wait_until([&] { return all_tiles(window.Sheet()); }));
    EXPECT_NE(window.AddImages({QString::fromStdString(dir / "one.png")}), "");
    EXPECT_NE(window.DeleteSprites({0}), "");
    EXPECT_FALSE(window.Modified());
    EXPECT_EQ(window.Sheet()->rowCount(), 4);
}

TEST(ViewerWindow, ADroppedFileOpens)
{
    TempDir dir;
    write_file(dir / "Dropped,ff9", fixture());
    ViewerWindow window(viewer->translator);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "Dropped,ff9"))});
    // As a drag from a file manager arrives: it enters, then drops.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    ASSERT_NE(window.Sheet(), nullptr);
    EXPECT_EQ(window.Sheet()->Path().toStdString(), dir / "Dropped,ff9");
    EXPECT_TRUE(wait_until([&] { return all_tiles(window.Sheet()); }));
    EXPECT_EQ(window.Sheet()->rowCount(), 4);
}

TEST(ViewerWindow, AFileThatIsNoSpriteFileSaysSo)
{
    TempDir dir;
    write_file(dir / "notes.txt", bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '\n'});
    ViewerWindow window(viewer->translator);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.Open(QString::fromStdString(dir / "notes.txt"));
    EXPECT_TRUE(wait_until([&] { return window.Message().contains("not a sprite file"); }))
        << window.Message().toStdString();
    window.Open(QString::fromStdString(dir / "missing.spr"));
}

// A name as long as the folder takes: the window writes through the same
// output file as the command line, whose temporary name fits beside it.
TEST(ViewerWindow, ExportWritesNamesAsLongAsTheFolderTakes)
{
    TempDir dir;
    const long most = ::pathconf(dir.Path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(most, 16);
    sprite_recipe x = small_masked_sprite();
    x.name = "x";
    const std::string stem(size_t(most) - 8, 'n'); // "-0-x.png" fills it
    write_file(dir / (stem + ",ff9"), build_sprite(x));
    fs::create_directories(dir / "out");
    ViewerWindow window(viewer->translator);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.Open(QString::fromStdString(dir / (stem + ",ff9")));
    ASSERT_TRUE(wait_until([&] { return all_tiles(window.Sheet()); }));
    ExportRun* run = window.ExportTo(QString::fromStdString(dir / "out"), true);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(wait_until([&] { return run->Over(); }));
    EXPECT_EQ(run->Job()->FailureCount(), 0u) << run->Job()->Failures().join("\n").toStdString();
    EXPECT_EQ(names_in(dir / "out"), std::vector<std::string>{stem + "-0-x.png"});
}

// An export runs beside the interface, with progress whose Cancel stops
// it before the next sprite. Its translation is held mid-sprite while the
// window shows the progress and takes the Cancel; let go, that sprite is
// written whole and none after it is begun.
TEST(ViewerWindow, ExportRunsBesideTheWindowUntilCancelled)
{
    TempDir dir;
    const size_t count = 100, free = 10;
    write_file(dir / "Many,ff9", build_sprite_file(std::vector<sprite_recipe>(count, small_masked_sprite())));
    fs::create_directories(dir / "out");
    TranslateGate gate(viewer->translator);
    auto window = std::make_unique<ViewerWindow>(gate.Translator());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    window->Open(QString::fromStdString(dir / "Many,ff9"));
    // Every tile and the large view in first: what the gate holds from
    // then on is the export's.
    ASSERT_TRUE(wait_until(
        [&] { return all_tiles(window->Sheet()) && window->Sheet()->LargeRow() == window->ChosenRow(); }));
    const auto whole_files = [](const std::string& folder) {
        const std::vector<std::string> names = names_in(folder);
        for (const std::string& name : names) {
            rgba_image png;
            EXPECT_TRUE(decode_png(read_file(folder / name), &png)) << name << ": whole";
        }
        return names.size();
    };

    gate.Hold(free);
    ExportRun* run = window->ExportTo(QString::fromStdString(dir / "out"), true);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(window->ExportTo(QString::fromStdString(dir / "out"), true), nullptr) << "one at a time";
    ASSERT_TRUE(wait_until([&] {
        return gate.Waiting() == 1 && run->Writing() && run->Progress()->isVisible();
    })) << "a long export shows its progress";
    auto* cancel = run->Progress()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_EQ(run->Progress()->labelText(), "Cancelling...");
    EXPECT_FALSE(run->Over());
    EXPECT_EQ(gate.Waiting(), 1u) << "the window answered while the export was held";
    gate.Open();
    ASSERT_TRUE(wait_until([&] { return run->Over(); }));
    EXPECT_TRUE(run->Job()->Cancelled());
    EXPECT_EQ(run->Job()->Written(), free + 1) << "the sprite in hand finished, no other begun";
    EXPECT_EQ(gate.Whole(), free + 1);
    EXPECT_EQ(gate.Held(), 1u) << "the gate held the export alone";
    EXPECT_EQ(whole_files(dir / "out"), free + 1);

    // Closing the window mid-export stops it likewise, and leaves only
    // whole files.
    fs::create_directories(dir / "again");
    gate.Hold(free);
    run = window->ExportTo(QString::fromStdString(dir / "again"), true);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(wait_until([&] { return gate.Waiting() == 1; }));
    window->close();
    gate.Open();
    window.reset();
    EXPECT_EQ(whole_files(dir / "again"), free + 1);
}

// 5,000 tiny sprites: their tiles are decoded off the interface thread,
// which answers while every decoding is held; let go, they all fill.
TEST(ViewerWindow, ThousandsOfSpritesFillWhileTheWindowAnswers)
{
    TempDir dir;
    sprite_recipe tiny = small_masked_sprite();
    write_file(dir / "Many,ff9", build_sprite_file(std::vector<sprite_recipe>(5000, tiny)));
    TranslateGate gate(viewer->translator);
    gate.Hold();
    ViewerWindow window(gate.Translator());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.Open(QString::fromStdString(dir / "Many,ff9"));
    ASSERT_TRUE(wait_until([&] { return window.Sheet()->rowCount() == 5000; }));
    for (size_t row = 0; row < 64; ++row) window.Sheet()->RequestTile(row);
    ASSERT_TRUE(wait_until([&] { return gate.Waiting() > 0; }));
    window.Tiles()->setFocus();
    QTest::keyClick(window.Tiles(), Qt::Key_Right);
    EXPECT_EQ(window.Tiles()->currentIndex().row(), 1);
    EXPECT_EQ(window.Sheet()->Tile(0), nullptr);
    EXPECT_EQ(gate.Whole(), 0u);
    EXPECT_GT(gate.Waiting(), 0u) << "the window answered while the decodings were held";
    gate.Open();
    ASSERT_TRUE(wait_until([&] { return all_tiles(window.Sheet()); }));
    ASSERT_NE(window.Sheet()->Tile(4999), nullptr);
    EXPECT_FALSE(window.Sheet()->Tile(4999)->image.isNull());
}

// The words a user sees of `text` shown in `format`: markup is read as
// markup unless the text is plain.
QString shown_text(const QString& text, Qt::TextFormat format)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text))) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// The label that shows `window`'s message.
QLabel* message_label(const ViewerWindow& window)
{
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisible() && label->text() == window.Message()) return label;
    return nullptr;
}

// Names that are markup, in files and in sprites, show as written: a
// label, a tooltip or a message box read as rich text would fetch what an
// <img> names and show <b> bold.
TEST(ViewerWindow, MarkupInNamesShowsAsWritten)
{
    TempDir dir;
    const std::string odd = "<h1 style=\"color:red\">big<img src=file:%2Fnone>.spr";
    write_file(dir / odd, bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'p', 'r', 'i', 't', 'e', '\n'});
    ViewerWindow window(viewer->translator);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.Open(QString::fromStdString(dir / odd));
    const QString reading = "Reading " + QString::fromStdString(odd) + "...";
    ASSERT_EQ(window.Message(), reading);
    QLabel* label = message_label(window);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(shown_text(label->text(), label->textFormat()), reading);
    ASSERT_TRUE(wait_until([&] { return window.Message().contains("not a sprite file"); }));
    label = message_label(window);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(shown_text(label->text(), label->textFormat()), label->text());
    EXPECT_TRUE(label->text().startsWith(QString::fromStdString(odd) + ": not a sprite file"))
        << label->text().toStdString();

    sprite_recipe bold = small_masked_sprite();
    bold.name = "<b>x</b>";
    sprite_recipe refused;
    refused.name = "<i>&amp;</i>";
    refused.mode = 3;
    const std::string named = "<b>sprites<i>,ff9";
    write_file(dir / named, build_sprite_file({bold, refused}));
    ViewerWindow* shown = window.Open(QString::fromStdString(dir / named));
    ASSERT_TRUE(wait_until([&] { return all_tiles(shown->Sheet()); }));
    const QModelIndex first = shown->Sheet()->index(0), second = shown->Sheet()->index(1);
    EXPECT_EQ(first.data(Qt::DisplayRole).toString(), "<b>x</b>");
    EXPECT_EQ(shown_text(first.data(Qt::ToolTipRole).toString(), Qt::AutoText), "<b>x</b>");
    EXPECT_EQ(shown_text(second.data(Qt::ToolTipRole).toString(), Qt::AutoText).toStdString(),
              named + "[1] <i>&amp;</i>: mode 3 has no pixels (a text mode)");
    delete shown;
}

} // namespace
