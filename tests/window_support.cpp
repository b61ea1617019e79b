// SPDX-License-Identifier: MIT
// The window's headers come before the tests' own: their parameters
// named `bytes` would shadow the tests' type of that name.
#include <QApplication>
#include <QElapsedTimer>

#include <cerrno>

#include <GraphicsDefs.h>

#include "SpriteSheet.h"
#include "ViewerWindow.h"
#include "bitmap_png.h"
#include "settings_override.h"
#include "window_support.h"

#ifdef UNDER_SANITIZER
// Qt is built without frame pointers: only full stacks reach the frame
// that the leak suppressions name.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#endif

void WindowTestEnvironment::SetUp()
{
    // The application is named after the test program, as its own would be.
    fArgv[0] = program_invocation_short_name;
    // QApplication holds on to argc and argv for its whole life, so both are members that outlast
    // it; the null second entry of fArgv ends the list.
    fApp = new QApplication(fArgc, fArgv);
    const int32 full_colour = B_RGBA32;
    ASSERT_EQ(load_addon_in_space(addon_path, &full_colour, &translator).message, "");
}

// The add-on is unloaded last, so it is still there while the application is destroyed.
void WindowTestEnvironment::TearDown()
{
    delete fApp;
    translator.Unload();
}

// GoogleTest takes ownership of the environment and deletes it, so this pointer must not be
// deleted. Registering during static initialisation puts it in place before the tests run.
WindowTestEnvironment* const viewer =
    static_cast<WindowTestEnvironment*>(::testing::AddGlobalTestEnvironment(new WindowTestEnvironment));

bool wait_until(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the time is up, so a condition that came true in the last round still
    // counts. `done` is called many times and must bear that.
    return done();
}

bool wait_deleting(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents leaves DeferredDelete events in the queue when no event loop is running,
        // so they are sent by hand; the null receiver means those of every object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

// Meant to be polled, as by wait_until. Reading ImageRole asks for a missing tile, and a call
// stops once 64 came back null, so the answer is true only on a later call that finds none missing
// and the sheet settled.
bool all_tiles(SpriteSheet* sheet)
{
    if (!sheet->Loaded()) return false;
    int asked = 0;
    for (int row = 0; row < sheet->rowCount() && asked < 64; ++row)
        if (sheet->Tile(size_t(row)) == nullptr &&
            sheet->index(row).data(SpriteSheet::ImageRole).value<QImage>().isNull())
            ++asked;
    return asked == 0 && sheet->Settled();
}

sprite_recipe tall_sprite()
{
    sprite_recipe s;
    s.name = "tall";
    s.mode = 12;
    // Stored as rows less one, so 3 means four rows, each one word of `image`.
    s.height_lines = 3;
    s.image = {0x12345678, 0x23456789, 0x3456789A, 0x456789AB};
    return s;
}

bytes png_picture(uint32_t width, uint32_t height,
                  const std::function<std::array<uint8_t, 3>(uint32_t)>& colour)
{
    rgba_bitmap image;
    image.width = width, image.height = height;
    // `i` runs along the rows: at width 5, pixel 7 is x 2, y 1.
    for (uint32_t i = 0; i < width * height; ++i) {
        const std::array<uint8_t, 3> c = colour(i);
        image.pixels.insert(image.pixels.end(), {c[0], c[1], c[2], 255});
    }
    bytes png;
    EXPECT_EQ(write_rgba_png(image,
                             [&](const void* d, size_t n) {
                                 // Appends, so the PNG may arrive in several pieces.
                                 png.insert(png.end(), static_cast<const uint8_t*>(d),
                                            static_cast<const uint8_t*>(d) + n);
                                 return true;
                             })
                  .what,
              outcome::ok);
    return png;
}

bytes named_sprites(std::initializer_list<const char*> names)
{
    std::vector<sprite_recipe> sprites;
    for (const char* name : names) {
        sprites.push_back(small_masked_sprite());
        sprites.back().name = name;
    }
    return build_sprite_file(sprites);
}

QStringList file_names(ViewerWindow* window)
{
    QStringList names;
    for (int row = 0; row < window->Sheet()->rowCount(); ++row)
        names << window->Sheet()->index(row).data().toString();
    return names;
}

bool added(ViewerWindow* window)
{
    // A wait that runs out gives false without the problem being looked at.
    return wait_until([&] { return !window->Adding(); }) && window->AddProblem().isEmpty();
}

std::unique_ptr<ViewerWindow> open_window(const std::string& path)
{
    auto window = std::make_unique<ViewerWindow>(viewer->translator);
    // The unique_ptr owns the window; deletion on close as well would free it twice.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    window->Open(QString::fromStdString(path));
    return window;
}

void WindowTest::TearDown()
{
    // The window is deleted here, ahead of the fixture's members, so `dir` outlives it.
    window = nullptr;
    fWindow.reset();
}

void WindowTest::Show(const std::string& leaf, const bytes& data)
{
    file = dir / leaf;
    write_file(file, data);
    fWindow = open_window(file);
    window = fWindow.get();
}

void WindowTest::Choose(int row)
{
    window->ChooseRow(row);
    // A failed assertion leaves only this function; the calling test goes on unless it checks for
    // the failure.
    ASSERT_TRUE(wait_until([&] { return window->Sheet()->LargeRow() == row; }));
    QCoreApplication::processEvents();
}
