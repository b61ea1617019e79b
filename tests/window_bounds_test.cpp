// SPDX-License-Identifier: MIT
// The sprite-file window against files made to hurt it, offscreen: shapes
// too wide to show, files far larger than its memory, pipes, and more
// sprites than it lists.
#include <QApplication>
#include <QListView>
#include <QPointer>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "SpriteCanvas.h"
#include "SpriteSheet.h"
#include "ViewerWindow.h"
#include "shown_size.h"
#include "test_support.h"
#include "translate_gate.h"
#include "window_support.h"

namespace {

// Every tile asked for, as a view that showed them all would, and all
// arrived.
bool all_tiles_asked(SpriteSheet* sheet)
{
    if (!sheet->Loaded()) return false;
    for (int row = 0; row < sheet->rowCount(); ++row)
        if (sheet->Tile(size_t(row)) == nullptr) sheet->index(row).data(SpriteSheet::ImageRole);
    return sheet->Settled();
}

// A new-format mode word: sprite type, then dots per inch across and down.
uint32_t mode_of(uint32_t type, uint32_t x_dpi, uint32_t y_dpi)
{
    return type << 27 | y_dpi << 14 | x_dpi << 1 | 1;
}

// 1 bit, 4,194,304 x 1 pixels whose mode says 1 dpi across and 8191
// down: each pixel shown many screen pixels wide, the whole wider than any
// widget at every zoom.
sprite_recipe wide_shape()
{
    sprite_recipe r;
    r.name = "wide_shape";
    r.mode = mode_of(1, 1, 8191);
    r.width_words = (uint32_t(1) << 17) - 1;
    r.image.assign(uint32_t(1) << 17, 0xFFFFFFFF);
    return r;
}

// Mode 2, pixels twice as wide as tall, 262,144 x 1: at zoom 64 it would
// be 2^25 screen pixels wide (a sprite 64 times as wide reaches an int's
// 2^31 there).
sprite_recipe wide_mode2()
{
    sprite_recipe r;
    r.name = "mode2";
    r.mode = 2;
    r.width_words = (uint32_t(1) << 15) - 1;
    return r;
}

// Writes a sparse sprite file: `count` sprites of `width` x `height` pixels
// in full colour whose words are all zero, which the file does not hold.
void write_sparse_sprites(const std::string& path, uint32_t count, uint32_t width, uint32_t height)
{
    sprite_recipe r;
    r.mode = mode_of(6, 90, 90);
    r.width_words = width - 1;
    r.height_lines = height - 1;
    r.image = {0};
    const uint32_t size = 44 + 4 * width * height;
    r.next_offset = size;
    const bytes body = build_sprite_body(r);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    unsigned char header[12];
    const uint32_t words[3] = {count, 16, 16 + count * size};
    for (int i = 0; i < 12; ++i) header[i] = uint8_t(words[i / 4] >> (8 * (i % 4)));
    ASSERT_EQ(::pwrite(fd, header, 12, 0), 12);
    for (uint32_t k = 0; k < count; ++k)
        ASSERT_EQ(::pwrite(fd, body.data(), 44, off_t(12) + off_t(k) * size), 44);
    ASSERT_EQ(::ftruncate(fd, off_t(12) + off_t(count) * size), 0);
    ::close(fd);
}

class Bounds : public ::testing::Test {
  protected:
    ViewerWindow* Open(const std::string& path)
    {
        fWindows.push_back(open_window(path));
        return fWindows.back().get();
    }
    // Chooses sprite `row` and waits for it large.
    static bool Choose(ViewerWindow* window, int row)
    {
        window->ChooseRow(row);
        return wait_deleting([&] { return window->Sheet()->LargeRow() == row; });
    }
    TempDir dir;

  private:
    std::vector<std::unique_ptr<ViewerWindow>> fWindows;
};

TEST(ShownSize, SidesPastAWidgetAreRefused)
{
    pixel_shape square, wide, tall;
    wide.x_factor = 8191;
    tall.y_factor = 2;
    const struct {
        uint32 width, height;
        pixel_shape shape;
        uint32 zoom;
        bool shown;
        QSize size;
        uint32 largest; // zoom up to 64
    } cases[] = {
        {16, 3, square, 64, true, {1024, 192}, 64},
        {288000, 1, wide, 1, false, {}, 0},               // 2,359,008,000 wide
        {2048, 1, wide, 1, true, {16775168, 1}, 1},       // just inside
        {262144, 1, tall, 63, true, {16515072, 126}, 63}, // tall: only its height doubles
        {1, 262144, tall, 32, false, {}, 31},             // 2^24 down at zoom 32
        {0xFFFFFFFF, 0xFFFFFFFF, wide, 0xFFFFFFFF, false, {}, 0},
        {0, 0, square, 64, true, {0, 0}, 64},
    };
    for (const auto& c : cases) {
        QSize size;
        EXPECT_EQ(shown_size(c.width, c.height, c.shape, c.zoom, &size), c.shown)
            << c.width << "x" << c.height;
        if (c.shown && c.size.isValid()) {
            EXPECT_EQ(size, c.size) << c.width << "x" << c.height;
        }
        EXPECT_EQ(largest_zoom(c.width, c.height, c.shape, 64), c.largest) << c.width << "x" << c.height;
        // Fitting never picks a zoom that cannot be shown.
        const uint32 fit = zoom_to_fit(c.width, c.height, c.shape, QSize(1 << 30, 1 << 30), 64);
        EXPECT_GE(fit, 1u);
        if (c.largest > 0) {
            EXPECT_LE(fit, c.largest);
        }
    }
}

// The large view and the tile of shapes too wide for a widget: sized in
// 64 bits, they say so rather than overflow (UBSan aborts on that).
TEST_F(Bounds, ShapesTooWideToShowSaySo)
{
    const std::string file = dir / "wide,ff9";
    write_file(file, build_sprite_file({wide_shape(), wide_mode2()}));
    ViewerWindow* window = Open(file);
    ASSERT_TRUE(wait_deleting([&] { return all_tiles_asked(window->Sheet()); }));
    SpriteCanvas* canvas = window->Canvas();

    ASSERT_TRUE(Choose(window, 0));
    const decoded_large& large = window->Sheet()->Large();
    ASSERT_EQ(large.refusal, "");
    EXPECT_EQ(large.image.size(), QSize(1 << 22, 1));
    EXPECT_TRUE(canvas->TooLarge());
    EXPECT_EQ(canvas->Words(), too_large_to_show());
    EXPECT_LE(canvas->sizeHint().width(), 1000);
    EXPECT_EQ(canvas->ZoomToFit(QSize(800, 600)), 1);
    QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(canvas->Zoom(), 1);
    // At zoom 64 even pixels held to 8 times as wide reach 2^31.
    EXPECT_FALSE(canvas->SetZoom(64));
    EXPECT_EQ(canvas->Zoom(), 1);
    EXPECT_LE(canvas->sizeHint().width(), 1000);
    EXPECT_EQ(canvas->ZoomToFit(QSize(1 << 30, 1 << 30)), 1);
    EXPECT_FALSE(canvas->grab().isNull());
    // Its tile: reduced at its shape to the tile's width, one row.
    const decoded_tile* tile = window->Sheet()->Tile(0);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->reduced);
    EXPECT_EQ(tile->image.size(), QSize(int(SpriteSheet::tile_side), 1));
    EXPECT_EQ(tile->image.pixel(50, 0), large.image.pixel(0, 0));
    EXPECT_EQ(window->Sheet()->index(0).data(SpriteSheet::ShapeRole).toSize(), QSize(1, 1));

    ASSERT_TRUE(Choose(window, 1));
    EXPECT_FALSE(canvas->TooLarge());
    EXPECT_FALSE(canvas->SetZoom(64));
    EXPECT_LT(canvas->Zoom(), 64);
    EXPECT_GE(canvas->Zoom(), 16);
    EXPECT_LE(uint64(canvas->sizeHint().width()), max_shown_side);
    EXPECT_EQ(canvas->sizeHint().width(), (1 << 18) * canvas->PixelSize().width());
    QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_LT(canvas->Zoom(), 64);
    // Painting a piece of it costs that piece alone.
    EXPECT_FALSE(canvas->grab(QRect(1000000, 0, 300, 10)).isNull());
    EXPECT_FALSE(window->Tiles()->grab().isNull());
}

// A pipe with no writer, and devices: refused, saying so, with no writer
// ever come to the pipe, and the window closes. A window that waited on
// the pipe would hang in its destructor until the pipe's writer came.
TEST_F(Bounds, APipeOrADeviceNeverHoldsTheWindow)
{
    const WriterlessPipe pipe(dir / "fifo.spr");
    for (const std::string& path : {pipe.Path(), std::string("/dev/zero")}) {
        QPointer<ViewerWindow> window = new ViewerWindow(viewer->translator);
        window->show();
        window->Open(QString::fromStdString(path));
        const std::string expected = path + ": not a regular file";
        EXPECT_TRUE(wait_deleting([&] { return window->Message().toStdString() == expected; }))
            << window->Message().toStdString();
        EXPECT_FALSE(pipe.WriterCame()) << path << ": refused only once the pipe had a writer";
        // Closed as Ctrl+W and Ctrl+Q close it.
        window->close();
        EXPECT_TRUE(wait_deleting([&] { return window.isNull(); }));
        if (!window.isNull()) delete window;
    }
}

// Closing while large sprites decode: each decoding in flight stops at its
// next row, none running on to the end of its sprite. The decodings are
// held mid-sprite when the window closes, and let go only after.
TEST_F(Bounds, ClosingWhileDecodingIsPrompt)
{
    // Large sprites, their tiles and the first large view on their way.
    write_sparse_sprites(dir / "big,ff9", 6, 2048, 2048);
    TranslateGate gate(viewer->translator);
    gate.Hold();
    QPointer<ViewerWindow> window = new ViewerWindow(gate.Translator());
    window->show();
    window->Open(QString::fromStdString(dir / "big,ff9"));
    ASSERT_TRUE(wait_deleting([&] { return window->Sheet()->Loaded(); }));
    for (int row = 0; row < 6; ++row) window->Sheet()->index(row).data(SpriteSheet::ImageRole);
    ASSERT_TRUE(wait_deleting([&] { return gate.Waiting() > 0; }));
    window->close();
    EXPECT_GT(gate.Waiting(), 0u) << "close returned while the decodings were held";
    gate.Open();
    EXPECT_TRUE(wait_deleting([&] { return window.isNull(); }));
    if (!window.isNull()) delete window;
    EXPECT_GT(gate.Refused(), 0u);
    EXPECT_EQ(gate.Whole(), 0u) << "a decoding ran on to the end of its sprite";
}

TEST_F(Bounds, MoreSpritesThanTheListHoldsSaySo)
{
    write_file(dir / "many,ff9", build_sprite_file(std::vector<sprite_recipe>(150, small_masked_sprite())));
    sheet_budget budget;
    budget.most_sprites = 100;
    SpriteSheet sheet(viewer->translator, nullptr, budget);
    sheet.Open(QString::fromStdString(dir / "many,ff9"));
    ASSERT_TRUE(wait_deleting([&] { return sheet.Loaded(); }));
    EXPECT_EQ(sheet.rowCount(), 100);
    EXPECT_EQ(sheet.Problem().toStdString(), "many,ff9: only the first 100 sprites are shown");
}

// The tiles kept are held to their share: those asked for longest ago
// go, and come back when asked for again.
TEST_F(Bounds, TilesBeyondTheirShareAreDroppedAndRemade)
{
    sprite_recipe sprite;
    sprite.mode = mode_of(6, 90, 90);
    sprite.width_words = 63;
    sprite.height_lines = 63; // 64 x 64 in full colour: 16 KiB a tile
    write_file(dir / "tiles,ff9", build_sprite_file(std::vector<sprite_recipe>(40, sprite)));
    sheet_budget budget;
    budget.tiles = 20 * (16 << 10);
    SpriteSheet sheet(viewer->translator, nullptr, budget);
    sheet.Open(QString::fromStdString(dir / "tiles,ff9"));
    ASSERT_TRUE(wait_deleting([&] { return sheet.Loaded(); }));
    for (int row = 0; row < 40; ++row) {
        sheet.index(row).data(SpriteSheet::ImageRole);
        ASSERT_TRUE(wait_deleting([&] { return sheet.Settled(); }));
    }
    size_t kept = 0;
    for (size_t row = 0; row < 40; ++row) kept += sheet.Tile(row) != nullptr;
    EXPECT_LT(kept, 20u);
    EXPECT_NE(sheet.Tile(39), nullptr);
    EXPECT_EQ(sheet.Tile(0), nullptr);
    ASSERT_TRUE(
        wait_deleting([&] { return !sheet.index(0).data(SpriteSheet::ImageRole).value<QImage>().isNull(); }));
}

// One sprite's header claims what the file holds; a sprite's decoding that
// exceeds its share is refused as too large, and the sheet's decodings
// never take more than their shares at once.
TEST_F(Bounds, DecodingsStayWithinTheirShares)
{
    sprite_recipe sprite;
    sprite.mode = mode_of(6, 90, 90);
    sprite.width_words = 511;
    sprite.height_lines = 511; // 1 MiB of words, 1 MiB of image
    write_file(dir / "shares,ff9", build_sprite_file(std::vector<sprite_recipe>(12, sprite)));
    sheet_budget budget;
    budget.tile_decodings = 5 << 20; // two at a time
    budget.large = 2 << 20;          // too small for the large view
    SpriteSheet sheet(viewer->translator, nullptr, budget);
    sheet.Open(QString::fromStdString(dir / "shares,ff9"));
    ASSERT_TRUE(wait_deleting([&] { return all_tiles_asked(&sheet); }));
    for (size_t row = 0; row < 12; ++row) {
        ASSERT_NE(sheet.Tile(row), nullptr);
        EXPECT_EQ(sheet.Tile(row)->refusal, "") << row;
    }
    sheet.RequestLarge(3);
    ASSERT_TRUE(wait_deleting([&] { return sheet.LargeRow() == 3; }));
    EXPECT_TRUE(sheet.Large().image.isNull());
    EXPECT_TRUE(sheet.Large().refusal.startsWith("shares,ff9[3] sprite: too large: 512 x 512 would need"))
        << sheet.Large().refusal.toStdString();
    EXPECT_LE(sheet.PeakDecodingBytes(), budget.tile_decodings + budget.large);
    EXPECT_GT(sheet.PeakDecodingBytes(), uint64(2) << 20);
}

long vm_size_kib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::strtol(line.c_str() + 7, nullptr, 10);
    return 0;
}

// What the child below is to open, set by the test that starts it.
const char child_variable[] = "MIRVANE_WINDOW_CHILD_FILE";
// Room beside the budget for what Qt and the threads map of their own.
constexpr long slack_mib = 320;

// Run by WholeFileBudget in a process of its own: the window on the file,
// under an address limit of what it has now, its budget and some slack;
// every tile and three large views; it says its peak on standard output.
TEST(WindowChild, ShowsTheFile)
{
    const char* file = std::getenv(child_variable);
    if (file == nullptr) GTEST_SKIP() << "started by WholeFileBudget alone";
    const uint64 budget = sheet_budget().Total();
    const rlim_t limit = rlim_t(vm_size_kib()) * 1024 + rlim_t(budget) + (rlim_t(slack_mib) << 20);
    const rlimit address = {limit, limit};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &address), 0);
    ViewerWindow window(viewer->translator);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.Open(QString::fromStdString(file));
    ASSERT_TRUE(
        wait_deleting([&] { return window.Sheet()->Loaded() || !window.Message().startsWith("Reading"); }));
    if (!window.Sheet()->Loaded()) {
        std::printf("message: %s\n", window.Message().toStdString().c_str());
    } else {
        ASSERT_TRUE(wait_deleting([&] { return all_tiles_asked(window.Sheet()); }, 300000));
        for (int row = 0; row < window.Sheet()->rowCount(); ++row) {
            const QString refusal = window.Sheet()->index(row).data(SpriteSheet::RefusalRole).toString();
            EXPECT_EQ(refusal, "") << row;
        }
        for (const int row : {1, 2, 0}) {
            if (row >= window.Sheet()->rowCount()) continue;
            window.ChooseRow(row);
            ASSERT_TRUE(wait_deleting([&] { return window.Sheet()->LargeRow() == row; }, 60000));
            EXPECT_EQ(window.Sheet()->Large().refusal, "");
            EXPECT_FALSE(window.Canvas()->Image().isNull());
        }
        std::printf("sprites: %d\n", window.Sheet()->rowCount());
    }
    rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak: %ld MiB\n", usage.ru_maxrss / 1024);
}

class WholeFileBudget : public ::testing::Test {
  protected:
    // Runs WindowChild.ShowsTheFile on `file`; what it printed.
    std::string ShowInChild(const std::string& file)
    {
        // Fewer malloc arenas: each reserves 64 MiB of addresses it may
        // never use.
        const run_result r = run(
            {"/proc/self/exe", "--gtest_filter=WindowChild.ShowsTheFile"},
            {std::string(child_variable) + "=" + file, "MALLOC_ARENA_MAX=2", "QT_QPA_PLATFORM=offscreen"});
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        // The child's figures, for the log.
        const size_t peak = r.out.find("peak: ");
        if (peak != std::string::npos)
            std::printf("%s: %s", file.c_str(),
                        r.out.substr(peak, r.out.find('\n', peak) + 1 - peak).c_str());
        return r.out;
    }
    TempDir dir;
};

// 16 sprites of 4096 x 4096 in full colour, 1 GiB of file: read whole and
// kept decoded they would take 2 GiB; the window holds its budget.
TEST_F(WholeFileBudget, SixteenLargeSprites)
{
#ifdef UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#else
    const std::string file = dir / "large,ff9";
    write_sparse_sprites(file, 16, 4096, 4096);
    const std::string out = ShowInChild(file);
    EXPECT_NE(out.find("sprites: 16\n"), std::string::npos) << out;
#endif
}

// 4 GiB the file does not hold: one sprite and its tail, and nothing at
// all; neither is read whole.
TEST_F(WholeFileBudget, FourGibibytesOfTail)
{
#ifdef UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#else
    const std::string tail = dir / "tail,ff9", empty = dir / "empty,ff9";
    write_file(tail, build_sprite(small_masked_sprite()));
    ASSERT_EQ(::truncate(tail.c_str(), off_t(4) << 30), 0);
    write_file(empty, {});
    ASSERT_EQ(::truncate(empty.c_str(), off_t(4) << 30), 0);
    std::string out = ShowInChild(tail);
    EXPECT_NE(out.find("sprites: 1\n"), std::string::npos) << out;
    out = ShowInChild(empty);
    EXPECT_NE(
        out.find(
            "message: empty,ff9: not a sprite file: first sprite offset 0 lies inside the file header\n"),
        std::string::npos)
        << out;
#endif
}

} // namespace
