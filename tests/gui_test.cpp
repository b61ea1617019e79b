// SPDX-License-Identifier: MIT
// The settings program on a real X server: Xvfb started by the test, the
// window found and driven with xdotool as a person would with the mouse
// and keyboard.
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

#include "test_support.h"
#include "x_close.h"

namespace {

const char* const mirvane_path = MIRVANE_PROGRAM_PATH;
const std::string settings_header = "# RiscOSMirvane settings version 1.0\n";

bool on_path(const char* program)
{
    return run({"/bin/sh", "-c", std::string("command -v ") + program + " >/dev/null"}).exit_code == 0;
}

// An X server of its own, on a display number it picks itself.
class Xvfb {
  public:
    explicit Xvfb(const std::string& size)
    {
        int fds[2];
        if (::pipe(fds) != 0) return;
        fPid = ::fork();
        if (fPid == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            // -noreset: the server would otherwise start afresh, pointer
            // and all, each time its last client leaves.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", (size + "x24").c_str(),
                     "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The number ends with a newline; the pipe stays open while the
        // server runs, since it dies on a write to a closed one.
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        fPipe = fds[0];
        if (!number.empty()) fDisplay = ":" + number;
    }
    ~Xvfb()
    {
        if (fPid > 0) {
            ::kill(fPid, SIGTERM);
            ::waitpid(fPid, nullptr, 0);
        }
        if (fPipe >= 0) ::close(fPipe);
    }
    const std::string& Display() const { return fDisplay; }

  private:
    pid_t fPid = -1;
    int fPipe = -1;
    std::string fDisplay;
};

// A program running in the background with its own environment.
class Background {
  public:
    Background(const std::vector<std::string>& argv, const std::vector<std::string>& env)
    {
        fPid = ::fork();
        if (fPid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0), ::dup2(null, 1);
            for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Background()
    {
        if (fPid > 0 && Wait(0) < 0) {
            ::kill(fPid, SIGKILL);
            ::waitpid(fPid, nullptr, 0);
        }
    }
    // The exit code, or -1 when it is still running after `seconds`.
    int Wait(double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            int status;
            if (::waitpid(fPid, &status, WNOHANG) == fPid) {
                fPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

  private:
    pid_t fPid = -1;
};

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
        for (int attempt = 0; attempt < 200 && g.window == 0; ++attempt) {
            const run_result r = xdotool({"search", "--name", name});
            if (r.exit_code == 0 && !r.out.empty())
                g.window = std::atol(r.out.c_str());
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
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
        for (int attempt = 0; attempt < 100; ++attempt) {
            xdotool({"mousemove", std::to_string(x), std::to_string(y)});
            if (xdotool({"getmouselocation", "--shell"}).out.rfind(where, 0) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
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
    void ChooseRow(const geometry& menu, int row)
    {
        const int row_height = (menu.height - 4) / 6;
        Click(menu.x + 20, menu.y + 2 + row_height * row + row_height / 2);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Settings(), "(none)") << "saved when the program ends";
    Close(w);
    EXPECT_EQ(program.Wait(10), 0);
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
    // Down three times from nothing highlighted is the third item.
    ASSERT_NE(OpenMenu(w).window, 0);
    ASSERT_EQ(xdotool({"key", "Down", "Down", "Down", "Return"}).exit_code, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Close(w);
    EXPECT_EQ(program.Wait(10), 0);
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
        EXPECT_EQ(program.Wait(10), 0);
        EXPECT_EQ(Settings(), "(none)");
    }
    Background program({mirvane_path}, env);
    const geometry w = Find("^RiscOSMirvane$");
    ASSERT_NE(w.window, 0);
    const geometry menu = OpenMenu(w);
    ASSERT_NE(menu.window, 0);
    ChooseRow(menu, 5); // "System Palette 8 bits", the current setting
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Close(w);
    EXPECT_EQ(program.Wait(10), 0);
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
        EXPECT_EQ(program.Wait(10), 0);
        // The next run must not find this one's window.
        for (int i = 0; i < 100 && xdotool({"search", "--name", "^RiscOSMirvane$"}).exit_code == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace
