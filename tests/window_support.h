// SPDX-License-Identifier: MIT
// What the sprite-file window's tests share: one application, offscreen,
// with the add-on loaded in full colour for the whole test program; the
// event loop run until something holds; and windows opened on files.
#ifndef TESTS_WINDOW_SUPPORT_H
#define TESTS_WINDOW_SUPPORT_H

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include <QStringList>

#include <gtest/gtest.h>

#include "addon.h"
#include "sprite_builder.h"
#include "test_support.h"

class QApplication;
class SpriteSheet;
class ViewerWindow;

class WindowTestEnvironment : public ::testing::Environment {
  public:
    void SetUp() override;
    void TearDown() override;
    AddOn translator;

  private:
    int fArgc = 1;
    char* fArgv[2] = {};
    QApplication* fApp = nullptr;
};

// Set up before the first test of the program and torn down after the last.
extern WindowTestEnvironment* const viewer;

// Runs the event loop until `done` holds or `ms` pass. It returns as soon
// as `done` holds: the minute is there only so that a test stuck on a
// window that never gets there fails, however busy the machine.
bool wait_until(const std::function<bool()>& done, int ms = 60000);

// Likewise, deleting as it goes what deleteLater left, windows closed
// with WA_DeleteOnClose among them.
bool wait_deleting(const std::function<bool()>& done, int ms = 60000);

// Every tile asked for, a screenful at a time as a view scrolled through
// them all would, and all arrived.
bool all_tiles(SpriteSheet* sheet);

// "tall": mode 12, 8 x 4 pixels, each twice as tall as wide.
sprite_recipe tall_sprite();

// A PNG of width x height pixels, opaque, pixel i of the colour `colour(i)`
// gives (red, green, blue).
bytes png_picture(uint32_t width, uint32_t height,
                  const std::function<std::array<uint8_t, 3>(uint32_t)>& colour);

// A file of small masked sprites named `names`, in that order.
bytes named_sprites(std::initializer_list<const char*> names);

// The names of the window's sprites, in the file's order.
QStringList file_names(ViewerWindow* window);

// Waits for the images being added to the window's file; true when they
// were.
bool added(ViewerWindow* window);

// A window shown on the file at `path`, kept when closed.
std::unique_ptr<ViewerWindow> open_window(const std::string& path);

// A test of one window on one file, deleted after the test.
class WindowTest : public ::testing::Test {
  protected:
    void TearDown() override;
    // Writes `data` as `leaf` in `dir` and shows a window on it.
    void Show(const std::string& leaf, const bytes& data);
    // Chooses sprite `row` as the keyboard would, and waits for it large.
    void Choose(int row);

    TempDir dir;
    std::string file;
    ViewerWindow* window = nullptr;

  private:
    std::unique_ptr<ViewerWindow> fWindow;
};

#endif
