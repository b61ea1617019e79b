// SPDX-License-Identifier: MIT
// The settings program on a real X server: Xvfb started by the test, the
// window found and driven with xdotool as a person would with the mouse
// and keyboard.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include <Font.h>
#include <GraphicsDefs.h>

#include "private/backend.h"
#include "test_support.h"
#include "x_inspect.h"
#include "x_session.h"

namespace {

const char* const mirvane_path = MIRVANE_PROGRAM_PATH;
const std::string settings_header = "# RiscOSMirvane settings version 1.0\n";

struct geometry {
    long window = 0;
    int x = -1, y = -1, width = 0, height = 0;
};

class Gui : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
    }
    void Start(const std::string& size)
    {
        server = std::make_unique<Xvfb>(size);
        ASSERT_FALSE(server->Display().empty()) << "Xvfb did not start";
        env = {"DISPLAY=" + server->Display(), "XDG_CONFIG_HOME=" + config.Path()};
    }
    run_result xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), "/usr/bin/env");
        args.insert(args.begin() + 1, "xdotool");
        return run(args, env);
    }
    // Waits for a window whose name matches `name` and reads its geometry.
    geometry Find(const std::string& name)
    {
        geometry g;
        wait_for([&] {
            const run_result r = xdotool({"search", "--name", name});
            if (r.exit_code == 0 && !r.out.empty()) g.window = std::atol(r.out.c_str());
            return g.window != 0;
        });
        if (g.window == 0) return g;
        const run_result r = xdotool({"getwindowgeometry", "--shell", std::to_string(g.window)});
        std::istringstream lines(r.out);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X") g.x = value;
            if (key == "Y") g.y = value;
            if (key == "WIDTH") g.width = value;
            if (key == "HEIGHT") g.height = value;
        }
        return g;
    }
    // Moves the pointer and waits until the server reports it there: a
    // server still starting, or a busy machine, can miss the first try.
    bool MoveMouse(int x, int y)
    {
        const std::string where = "X=" + std::to_string(x) + "\nY=" + std::to_string(y) + "\n";
        return wait_for([&] {
            xdotool({"mousemove", std::to_string(x), std::to_string(y)});
            return xdotool({"getmouselocation", "--shell"}).out.rfind(where, 0) == 0;
        });
    }
    void Click(int x, int y)
    {
        ASSERT_TRUE(MoveMouse(x, y));
        ASSERT_EQ(xdotool({"click", "1"}).exit_code, 0);
    }
    // Opens the colour-space menu of the window at `w` and returns it.
    geometry OpenMenu(const geometry& w)
    {
        // The button starts at the field's divider; click a little inside.
        const float divider = be_plain_font->StringWidth("Color Space") + 16;
        Click(w.x + 8 + int(divider) + 12, w.y + 80);
        return Find("^Color Space$");
    }
    // Clicks a row of the open menu and waits until the menu has closed,
    // which it does before the choice is sent on.
    void ChooseRow(const geometry& menu, int row)
    {
        const int row_height = (menu.height - 4) / 6;
        Click(menu.x + 20, menu.y + 2 + row_height * row + row_height / 2);
        ASSERT_TRUE(WaitGone("^Color Space$")) << "the menu did not close";
    }
    // Waits until no window's name matches `name`.
    bool WaitGone(const std::string& name)
    {
        return wait_for([&] { return xdotool({"search", "--name", name}).exit_code != 0; });
    }
    // Types keys with the pointer over the window, where the keyboard goes
    // when no window manager gives the focus.
    void Keys(const geometry& w, const std::vector<std::string>& keys)
    {
        ASSERT_TRUE(MoveMouse(w.x + 20, w.y + 20));
        std::vector<std::string> args = {"key"};
        args.insert(args.end(), keys.begin(), keys.end());
        ASSERT_EQ(xdotool(args).exit_code, 0);
    }
    // Closes the window the way its close button does.
    void Close(const geometry& w) { ASSERT_TRUE(send_close(server->Display(), w.window)); }
    std::string Settings()
    {
        if (!std::filesystem::exists(config / "Mirvane_Settings")) return "(none)";
        const bytes b = read_file(config / "Mirvane_Settings");
        return std::string(b.begin(), b.end());
    }
    std::unique_ptr<Xvfb> server;
    TempDir config, work;
    std::vector<std::string> env;
};

TEST(GuiNoDisplay, SaysSoAndExits1)
{
    TempDir config;
    const std::string cfg = "XDG_CONFIG_HOME=" + config.Path();
    run_result r = run({"/usr/bin/env", "-u", "DISPLAY", cfg, mirvane_path});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Mirvane: cannot open display\n");
    r = run({"/usr/bin/env", "DISPLAY=:9876", cfg, mirvane_path});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Mirvane: cannot open display :9876\n");
    EXPECT_FALSE(std::filesystem::exists(config / "Mirvane_Settings"));
}

// --help and --version need no display; anything else is a usage error,
// before any window or settings file.
TEST(GuiNoDisplay, HelpVersionAndArguments)
{
    TempDir config;
    const std::string cfg = "XDG_CONFIG_HOME=" + config.Path();
    run_result r = run({"/usr/bin/env", "-u", "DISPLAY", cfg, mirvane_path, "--help"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.rfind("Usage: Mirvane\n", 0), 0u) << r.out;
    r = run({"/usr/bin/env", "-u", "DISPLAY", cfg, mirvane_path, "--version"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.rfind("Mirvane ", 0), 0u) << r.out;
    r = run({"/usr/bin/env", "-u", "DISPLAY", cfg, mirvane_path, "Sprites,ff9"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("Mirvane: takes no arguments"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(config / "Mirvane_Settings"));
}

// An event still queued for a window the program has just destroyed (a
// window manager's last ConfigureNotify as the window closes) is dropped,
// not asked about: the server knows the window no more, and the X error
// would end the program.
TEST(GuiBackend, EventsOfADestroyedWindowAreDropped)
{
    Xvfb server("640x480");
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    EXPECT_EXIT(
        {
            ::setenv("DISPLAY", server.Display().c_str(), 1);
            if (!kit::backend::open()) std::_Exit(2);
            struct : kit::backend::event_target {
                void HandleEvent(const kit::backend::event&) override {}
            } target;
            kit::backend::window_request request;
            request.width = request.height = 50;
            const kit::backend::window_id window = kit::backend::create_window(request, &target);
            kit::backend::move_window(window, 10, 10); // a ConfigureNotify on its way
            kit::backend::destroy_window(window);
            kit::backend::wait(-1);
            kit::backend::process_events();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Gui, ChooseWithTheMouseThenConvert)
{
    Start("1024x768");
    Background program({mirvane_path}, env);
    const geometry w = Find("^RiscOSMirvane$");
    ASSERT_NE(w.window, 0) << "no window titled RiscOSMirvane";
    EXPECT_EQ(w.x, 100);
    EXPECT_EQ(w.y, 100);
    EXPECT_EQ(w.width, 221);
    EXPECT_EQ(w.height, 101);

    const geometry menu = OpenMenu(w);
    ASSERT_NE(menu.window, 0) << "the menu did not open";
    ChooseRow(menu, 1); // "RGBA 8:8:8:8 32 bits"
    EXPECT_EQ(Settings(), "(none)") << "saved when the program ends";
    Close(w);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(Settings(), settings_header + "color_space = 8200\n");

    sprite_recipe s;
    s.width_words = 1;
    write_file(work / "s.spr", build_sprite(s));
    const run_result r = run({translate_path, "convert", work / "s.spr", work / "s.bits"}, env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(be32_at(read_file(work / "s.bits"), 24), uint32_t(B_RGBA32));
}

TEST_F(Gui, KeyboardInTheMenu)
{
    Start("1024x768");
    Background program({mirvane_path}, env);
    const geometry w = Find("^RiscOSMirvane$");
    ASSERT_NE(w.window, 0);
    // Escape closes the menu and changes nothing.
    ASSERT_NE(OpenMenu(w).window, 0);
    ASSERT_EQ(xdotool({"key", "Escape"}).exit_code, 0);
    ASSERT_TRUE(WaitGone("^Color Space$"));
    // Down three times from nothing highlighted is the third item.
    ASSERT_NE(OpenMenu(w).window, 0);
    ASSERT_EQ(xdotool({"key", "Down", "Down", "Down", "Return"}).exit_code, 0);
    ASSERT_TRUE(WaitGone("^Color Space$"));
    Close(w);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(Settings(), settings_header + "color_space = 16\n");
}

TEST_F(Gui, SystemPaletteWithNoFileCreatesIt)
{
    Start("1024x768");
    {
        // Closing without a choice writes nothing.
        Background program({mirvane_path}, env);
        const geometry w = Find("^RiscOSMirvane$");
        ASSERT_NE(w.window, 0);
        Close(w);
        EXPECT_EQ(program.Wait(), 0);
        EXPECT_EQ(Settings(), "(none)");
    }
    Background program({mirvane_path}, env);
    const geometry w = Find("^RiscOSMirvane$");
    ASSERT_NE(w.window, 0);
    const geometry menu = OpenMenu(w);
    ASSERT_NE(menu.window, 0);
    ChooseRow(menu, 5); // "System Palette 8 bits", the current setting
    Close(w);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(Settings(), settings_header + "color_space = 4\n");
}

TEST_F(Gui, PlacementOnASmallScreen)
{
    Start("640x100");
    const struct {
        int mouse_x, mouse_y, x, y;
    } cases[] = {{400, 60, 290, 23}, {50, 30, 10, 23}};
    for (const auto& c : cases) {
        ASSERT_TRUE(MoveMouse(c.mouse_x, c.mouse_y));
        Background program({mirvane_path}, env);
        const geometry w = Find("^RiscOSMirvane$");
        ASSERT_NE(w.window, 0);
        EXPECT_EQ(w.x, c.x) << "mouse at " << c.mouse_x << "," << c.mouse_y;
        EXPECT_EQ(w.y, c.y) << "mouse at " << c.mouse_x << "," << c.mouse_y;
        Close(w);
        EXPECT_EQ(program.Wait(), 0);
        // The next run must not find this one's window.
        ASSERT_TRUE(WaitGone("^RiscOSMirvane$"));
    }
}

// Rows of the menu, and the setting each writes.
const int32 rgba15_row_space = 8208, rgb32_space = 8;
// The colour the kit draws the keyboard focus in.
const int focus_red = 0, focus_green = 0, focus_blue = 229;

TEST_F(Gui, TabThenSpaceOpensTheMenuFromTheKeyboard)
{
    Start("1024x768");
    Background program({mirvane_path}, env);
    const geometry w = Find("^RiscOSMirvane$");
    ASSERT_NE(w.window, 0);
    const std::string& display = server->Display();
    auto focus_pixels = [&] { return count_pixels(display, w.window, focus_red, focus_green, focus_blue); };
    ASSERT_TRUE(wait_for([&] { return focus_pixels() == 0; })) << "focus drawn before Tab";
    Keys(w, {"Tab"});
    EXPECT_TRUE(wait_for([&] { return focus_pixels() > 0; })) << "Tab draws no focus";
    Keys(w, {"space"});
    ASSERT_NE(Find("^Color Space$").window, 0) << "Space did not open the menu";
    // The highlight starts on the item the field shows, "System Palette 8
    // bits" (the last row): Up goes to the row above it.
    ASSERT_EQ(xdotool({"key", "Up", "Return"}).exit_code, 0);
    ASSERT_TRUE(WaitGone("^Color Space$"));
    // Now that item is marked, and Down opens the menu on it.
    Keys(w, {"Down"});
    ASSERT_NE(Find("^Color Space$").window, 0) << "Down did not open the menu";
    ASSERT_EQ(xdotool({"key", "Up", "Return"}).exit_code, 0);
    ASSERT_TRUE(WaitGone("^Color Space$"));
    Close(w);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(Settings(), settings_header + "color_space = " + std::to_string(rgba15_row_space) + "\n");
}

TEST_F(Gui, MenuNearTheScreensEdgesStaysOnIt)
{
    // The window fits at (100, 100), but the menu below its field would
    // pass the bottom and the right edge.
    const int screen_width = 300, screen_height = 220;
    Start(std::to_string(screen_width) + "x" + std::to_string(screen_height));
    Background program({mirvane_path}, env);
    const geometry w = Find("^RiscOSMirvane$");
    ASSERT_NE(w.window, 0);
    const geometry menu = OpenMenu(w);
    ASSERT_NE(menu.window, 0);
    EXPECT_GE(menu.x, 0);
    EXPECT_GE(menu.y, 0);
    EXPECT_LE(menu.x + menu.width, screen_width);
    EXPECT_LE(menu.y + menu.height, screen_height);
    EXPECT_LT(menu.y, w.y + 70) << "opens above the field";
    ChooseRow(menu, 0);
    Close(w);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(Settings(), settings_header + "color_space = " + std::to_string(rgb32_space) + "\n");
}

TEST_F(Gui, UnderAWindowManager)
{
    if (!on_path("openbox")) GTEST_SKIP() << "openbox is needed";
    Start("1024x768");
    const std::string& display = server->Display();
    // Openbox runs its startup command once it manages windows; a window
    // mapped before that may never be managed.
    const std::string ready = work / "openbox-ready";
    Background manager({"/usr/bin/openbox", "--startup", "/bin/touch " + ready}, env);
    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(ready); })) << "openbox did not start";
    Background program({mirvane_path}, env);
    const geometry w = Find("^RiscOSMirvane$");
    ASSERT_NE(w.window, 0);
    // Managed once the window manager has put WM_STATE on it; a busy machine
    // can take a while to start openbox.
    ASSERT_TRUE(wait_for([&] { return !property(display, w.window, "WM_STATE").empty(); }))
        << "openbox did not take the window";
    // The content, not the frame, at the corner the program asked for.
    int x = -1, y = -1;
    EXPECT_TRUE(wait_for([&] { return content_origin(display, w.window, &x, &y) && x == 100 && y == 100; }))
        << "the content is at " << x << "," << y;
    EXPECT_EQ(property(display, w.window, "WM_CLASS"), (std::vector<std::string>{"Mirvane", "Mirvane"}));
    EXPECT_EQ(property(display, w.window, "_NET_WM_PID"),
              std::vector<std::string>{std::to_string(program.Pid())});
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(property(display, w.window, "WM_CLIENT_MACHINE"), std::vector<std::string>{host});
    EXPECT_TRUE(has_icon_pixmap(display, w.window));
    const std::vector<std::string> icon = property(display, w.window, "_NET_WM_ICON");
    ASSERT_GE(icon.size(), 2u);
    EXPECT_EQ(icon.size(), 2 + std::stoul(icon[0]) * std::stoul(icon[1]));
    // Not resizable and not zoomable: nothing that changes its size.
    std::vector<std::string> actions;
    ASSERT_TRUE(wait_for([&] {
        actions = property(display, w.window, "_NET_WM_ALLOWED_ACTIONS");
        return !actions.empty();
    }));
    auto allowed = [&](const char* action) {
        return std::find(actions.begin(), actions.end(), action) != actions.end();
    };
    EXPECT_TRUE(allowed("_NET_WM_ACTION_CLOSE"));
    EXPECT_TRUE(allowed("_NET_WM_ACTION_MOVE"));
    for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                               "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(allowed(action)) << action;
    Close(w);
    EXPECT_EQ(program.Wait(), 0);
}

TEST_F(Gui, QuitSignalsSaveTheChoiceAndExit0)
{
    Start("1024x768");
    const struct {
        int signal;
        int row;
        int32 space;
    } cases[] = {{SIGTERM, 1, 8200}, {SIGINT, 2, 16}, {SIGHUP, 0, rgb32_space}};
    for (const auto& c : cases) {
        Background program({mirvane_path}, env);
        const geometry w = Find("^RiscOSMirvane$");
        ASSERT_NE(w.window, 0);
        const geometry menu = OpenMenu(w);
        ASSERT_NE(menu.window, 0);
        ChooseRow(menu, c.row);
        program.Signal(c.signal);
        EXPECT_EQ(program.Wait(), 0) << "signal " << c.signal;
        EXPECT_EQ(Settings(), settings_header + "color_space = " + std::to_string(c.space) + "\n")
            << "signal " << c.signal;
        ASSERT_TRUE(WaitGone("^RiscOSMirvane$"));
    }
}

TEST_F(Gui, LostDisplayIsToldAndTheChoiceSaved)
{
    Start("1024x768");
    const std::string display = server->Display();
    Background program({mirvane_path}, env, work / "err");
    const geometry w = Find("^RiscOSMirvane$");
    ASSERT_NE(w.window, 0);
    const geometry menu = OpenMenu(w);
    ASSERT_NE(menu.window, 0);
    ChooseRow(menu, 1);
    server.reset();
    EXPECT_EQ(program.Wait(), 1);
    const bytes err = read_file(work / "err");
    EXPECT_EQ(std::string(err.begin(), err.end()),
              "Mirvane: lost the connection to the display " + display + "\n");
    EXPECT_EQ(Settings(), settings_header + "color_space = 8200\n");
}

} // namespace
