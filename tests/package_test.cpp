// SPDX-License-Identifier: MIT
// The Debian package, unpacked into a folder of the test's own and used
// from there alone: the command, the gdk-pixbuf loader, the MIME type, the
// thumbnailer entry, the desktop entry, and lintian's verdict. The package
// is out/mirvane_*.deb, as scripts/package leaves it, or MIRVANE_DEB.
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;

// The package named `name` in out/, as scripts/package leaves it; the main
// one may also be named by MIRVANE_DEB.
std::string find_package(const std::string& name)
{
    // The variable is taken just as it stands, unchecked and with no look into out/. Set but
    // empty, it gives an empty path, which SetUp treats as no package at all.
    if (const char* deb = std::getenv("MIRVANE_DEB"); deb != nullptr && name == "mirvane") return deb;
    const fs::path out = fs::path(MIRVANE_SOURCE_DIR) / "out";
    // With the error code given, a missing out/ ends the loop at once instead of throwing, so an
    // unbuilt package comes back as an empty string.
    std::error_code error;
    // The underscore that ends a Debian package's name keeps "mirvane" from matching
    // mirvane-qt_*.deb. Of several versions the first in folder order is taken, and that order is
    // not fixed.
    for (const auto& entry : fs::directory_iterator(out, error))
        if (entry.path().filename().string().rfind(name + "_", 0) == 0 && entry.path().extension() == ".deb")
            return entry.path();
    return {};
}

// Matches the last part of the path only, so callers need not know the folder. Nothing found gives
// an empty string, which callers assert against before they use the path.
std::string find_below(const std::string& root, const std::string& leaf)
{
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename() == leaf) return entry.path();
    return {};
}

// An inner test run's verdict, whatever it skipped (the shared sprites may
// be missing).
void expect_passed(const run_result& r)
{
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("[  FAILED  ]"), std::string::npos) << r.out;
    // Exit code 0 alone would also suit a program that never got as far as its tests; the summary
    // line shows that the inner run came to its end.
    EXPECT_NE(r.out.find("[  PASSED  ]"), std::string::npos) << r.out;
}

// Each test unpacks the packages afresh into `root` and keeps its own inputs and results in
// `work`, so no test sees what another left and searches below `root` meet only packaged files.
class Package : public ::testing::Test {
  protected:
    void SetUp() override
    {
        deb = find_package("mirvane");
        qt_deb = find_package("mirvane-qt");
        python_deb = find_package("python3-mirvane");
        gimp_deb = find_package("gimp-plugin-mirvane");
        if (deb.empty()) {
            // Set to anything, even to nothing, the variable turns a missing package from a skip
            // into a failure. Either way SetUp returns here and the test body does not run.
            if (std::getenv("MIRVANE_REQUIRE_PACKAGE") != nullptr)
                FAIL() << "no package: run scripts/package";
            GTEST_SKIP() << "no package in out/: run scripts/package";
        }
        // All packages share one tree, as they would once installed. dpkg-deb -x only unpacks and
        // runs no maintainer scripts, so a test that needs a MIME or desktop database builds it
        // itself. Packages other than the main one may be missing here; the tests that rest on
        // them assert their presence.
        for (const std::string& package : {deb, qt_deb, python_deb, gimp_deb}) {
            if (package.empty()) continue;
            const run_result r = run({"/usr/bin/dpkg-deb", "-x", package, root.Path()});
            ASSERT_EQ(r.exit_code, 0) << r.err;
        }
        // Width and height are stored less one: 1 + 1 words of 32 bits at 4 bits a pixel make 16
        // pixels, and 9 + 1 lines make 10. The 16x10 that later tests expect comes from here.
        sprite_recipe s;
        s.mode = 27;
        s.width_words = 1;
        s.height_lines = 9;
        for (uint32_t w = 0; w < words_of(s); ++w) s.image.push_back(w * 2654435761u);
        write_file(work / "Icon,ff9", build_sprite(s));
    }
    // Empty where no such package was found.
    std::string deb, qt_deb, python_deb, gimp_deb;
    TempDir root, work;
};

TEST_F(Package, TranslateRunsFromTheTree)
{
    const run_result r = run({root / "usr/bin/riscos-sprite", "identify", work / "Icon,ff9"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The whole line is compared, the space before its end included.
    EXPECT_EQ(r.out, work / "Icon,ff9" + ": RiscOSSprite 16x10 4bpp \n");
    // The read table through the command, as PNG images and raw streams.
    expect_passed(run({MIRVANE_READ_TEST_PATH, "--gtest_filter=Hosts/Read.*/command_line_*"},
                      {"MIRVANE_RISCOS_SPRITE=" + root / "usr/bin/riscos-sprite"}));
}

TEST_F(Package, LoaderFromTheTreeAnswersGdkPixbuf)
{
    const std::string module = find_below(root.Path(), "libpixbufloader-riscos-sprite.so");
    ASSERT_FALSE(module.empty());
    // Only the end of the folder is checked, as the part before it is left open; that is also why
    // the module is searched for by name.
    EXPECT_NE(module.find("/gdk-pixbuf-2.0/2.10.0/loaders/"), std::string::npos) << module;
    // module_path() and mime_package_path() in pixbuf_support.cpp read these two. Without them the
    // inner tests would fall back on the paths compiled in and say nothing about the package.
    const std::vector<std::string> env = {"MIRVANE_PIXBUF_MODULE=" + module,
                                          "MIRVANE_MIME_PACKAGE=" +
                                              root / "usr/share/mime/packages/mirvane.xml"};
    expect_passed(run({MIRVANE_PIXBUF_TEST_PATH}, env));
    expect_passed(run({MIRVANE_READ_TEST_PATH, "--gtest_filter=Hosts/Read.*/gdk_pixbuf"}, env));
}

#ifdef MIRVANE_QT_TEST_PATH
TEST_F(Package, QtPluginFromTheTreeAnswersQImageReader)
{
    // Once the main package is there, a missing companion is a failure, not a skip.
    ASSERT_FALSE(qt_deb.empty()) << "no mirvane-qt package beside " << deb;
    const std::string plugin = find_below(root.Path(), "imageformat-riscos-sprite.so");
    ASSERT_FALSE(plugin.empty());
    // Qt looks for image plug-ins in an imageformats folder below each entry of QT_PLUGIN_PATH, so
    // the path handed over is two levels above the plug-in file.
    const std::string plugins = fs::path(plugin).parent_path().parent_path();
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "QT_PLUGIN_PATH=" + plugins};
    expect_passed(run({MIRVANE_QT_TEST_PATH}, env));
    expect_passed(run({MIRVANE_READ_TEST_PATH, "--gtest_filter=Hosts/Read.*/qt"}, env));
}
#endif

#ifdef MIRVANE_GIMP_TEST_PATH
// GIMP takes the plug-in from the package's folder, where it finds the
// add-on the main package installs.
TEST_F(Package, GimpPluginFromTheTreeOpensAndExports)
{
    ASSERT_FALSE(gimp_deb.empty()) << "no gimp-plugin-mirvane package beside " << deb;
    // GIMP 2.10's folder for a plug-in: one of its name in plug-ins/.
    const std::string plugins = root / "usr/lib/gimp/2.0/plug-ins";
    ASSERT_TRUE(fs::is_regular_file(plugins + "/file-riscos-sprite/file-riscos-sprite"));
    const run_result r = run({MIRVANE_GIMP_TEST_PATH, "--gtest_filter=GimpPlugin.*:GimpReadTable.*"},
                             {"MIRVANE_GIMP_PLUGINS=" + plugins});
    expect_passed(r);
}
#endif

TEST_F(Package, MimeTypeByNameAndByContent)
{
    // update-mime-database reads the XML files in packages/ and writes its database beside that
    // folder, so this layout has to stand before it runs.
    fs::create_directories(work / "data/mime/packages");
    fs::copy_file(root / "usr/share/mime/packages/mirvane.xml", work / "data/mime/packages/mirvane.xml");
    ASSERT_EQ(run({"/usr/bin/update-mime-database", work / "data/mime"}).exit_code, 0);
    fs::copy_file(work / "Icon,ff9", work / "icon.spr");
    fs::copy_file(work / "Icon,ff9", work / "no-extension");
    // The same bytes under three names: the first two can be known by their ending, the last by
    // its content alone.
    for (const char* name : {"Icon,ff9", "icon.spr", "no-extension"}) {
        // Both variables point at the private database, so that a MIME type installed on the
        // machine cannot answer in the package's place.
        const run_result r = run({"/usr/bin/gio", "info", "-a", "standard::content-type", work / name},
                                 {"XDG_DATA_DIRS=" + work / "data", "XDG_DATA_HOME=" + work / "data"});
        EXPECT_NE(r.out.find("standard::content-type: image/x-riscos-sprite"), std::string::npos)
            << name << ": " << r.out << r.err;
    }
}

TEST_F(Package, ThumbnailerEntryMakesAThumbnail)
{
    const bytes entry = read_file(root / "usr/share/thumbnailers/mirvane.thumbnailer");
    std::istringstream lines(std::string(entry.begin(), entry.end()));
    std::string line, exec;
    while (std::getline(lines, line))
        if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    // An assertion that stops the test, because the steps below count on this very line: a command
    // name first, then the three fields to fill.
    ASSERT_EQ(exec, "riscos-sprite thumbnail -s %s %i %o");
    // The fields filled as a file manager fills them.
    std::vector<std::string> argv;
    std::istringstream words(exec);
    // The line is split before the fields are filled, so a path with a space in it would still be
    // one argument.
    for (std::string word; words >> word;) {
        if (word == "%s") word = "256";
        if (word == "%i") word = work / "Icon,ff9";
        if (word == "%o") word = work / "thumb.png";
        argv.push_back(word);
    }
    // The entry gives a bare command name; the tree's own program is put in its place, so PATH has
    // no say in what runs.
    argv[0] = root / "usr/bin" / argv[0];
    // As tumbler does: OUT made first and read back through the descriptor
    // it holds.
    const int held = ::open((work / "thumb.png").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(held, 0);
    const run_result r = run(argv);
    bytes got(1 << 20);
    // Reading through the held descriptor shows the file made above, not whatever now bears its
    // name. Had the command put a new file in its place, this one would still be empty and `n`
    // would be 0.
    const ssize_t n = ::pread(held, got.data(), got.size(), 0);
    ::close(held);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_GT(n, 0);
    got.resize(size_t(n));
    rgba_image png;
    ASSERT_TRUE(decode_png(got, &png));
    EXPECT_EQ(png.width, 256u); // 16 x 10, enlarged 16 times
    EXPECT_EQ(png.height, 160u);
}

TEST_F(Package, DesktopEntryAndIcons)
{
    const run_result r =
        run({"/usr/bin/desktop-file-validate", root / "usr/share/applications/Mirvane.desktop"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // Each size serves twice: "48" names the folder 48x48 and is the width and height the decoded
    // image must have.
    for (const char* size : {"48", "128"}) {
        rgba_image png;
        const std::string icon =
            root / "usr/share/icons/hicolor" / (std::string(size) + "x" + size) / "apps/mirvane.png";
        ASSERT_TRUE(decode_png(read_file(icon), &png)) << icon;
        EXPECT_EQ(png.width, uint32_t(std::atoi(size)));
        EXPECT_EQ(png.height, uint32_t(std::atoi(size)));
    }
    EXPECT_TRUE(fs::exists(root / "usr/share/doc/mirvane/copyright"));
}

// Debian's Python, the package's modules from the tree alone: Pillow
// reads a sprite through the add-on the tree's mirvane holds.
TEST_F(Package, PythonPackageFromTheTreeAnswersPillow)
{
    ASSERT_FALSE(python_deb.empty()) << "no python3-mirvane package beside " << deb;
    const std::string modules = root / "usr/lib/python3/dist-packages";
    ASSERT_TRUE(fs::exists(modules + "/mirvane/libmirvane.so"));
    // After -c, sys.argv[1] is the sprite and sys.argv[2] the modules folder. The assert in the
    // script proves that mirvane came from the tree and not from an installed copy, and load()
    // makes Pillow decode the pixels, which open() alone puts off. Without bytecode files the tree
    // stays as it was unpacked.
    const run_result r = run({"/usr/bin/python3", "-c",
                              "import sys, mirvane\n"
                              "from PIL import Image\n"
                              "assert mirvane.__file__.startswith(sys.argv[2]), mirvane.__file__\n"
                              "with Image.open(sys.argv[1]) as image:\n"
                              "    image.load()\n"
                              "    print(image.format, image.mode, image.size)\n",
                              work / "Icon,ff9", modules},
                             {"PYTHONPATH=" + modules, "PYTHONDONTWRITEBYTECODE=1"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "RISCOS_SPRITE P (16, 10)\n");
}

TEST_F(Package, LintianFindsNothing)
{
    // With --fail-on, warnings as well as errors give a failing exit code; the output is searched
    // for both besides.
    std::vector<std::string> argv = {"/usr/bin/lintian", "--fail-on", "error,warning", deb};
    for (const std::string& other : {qt_deb, python_deb, gimp_deb})
        if (!other.empty()) argv.push_back(other);
    const run_result r = run(argv);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("E: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("W: "), std::string::npos) << r.out;
}

// No file of ours stands where a package of the archive puts one, so that
// both install side by side; checked against the archive's Contents index.
TEST_F(Package, NoPathIsAnotherPackages)
{
    // A path that the dpkg package is known to ship: the answer shows that an index is there and
    // that result lines begin with the package's name and a colon, which the filter below relies
    // on.
    const run_result probe = run({"/usr/bin/apt-file", "search", "-F", "/usr/bin/dpkg-deb"});
    if (probe.exit_code != 0 || probe.out.rfind("dpkg: ", 0) != 0)
        GTEST_SKIP() << "no Contents index here (apt-file update)";
    std::string paths;
    for (const std::string& package : {deb, qt_deb, python_deb, gimp_deb}) {
        if (package.empty()) continue;
        const run_result names = run({"/usr/bin/dpkg-deb", "-c", package});
        std::istringstream lines(names.out);
        for (std::string line; std::getline(lines, line);) {
            // Each line of the listing ends in a path such as " ./usr/bin/riscos-sprite". Skipping
            // two characters, the space and the dot, leaves the absolute path that apt-file
            // searches for.
            const size_t dot = line.find(" ./");
            // Folders end in a slash and are left out, since packages may share them. An empty
            // line has no " ./", so back() is not reached for it.
            if (dot == std::string::npos || line.back() == '/') continue;
            paths += line.substr(dot + 2) + "\n";
        }
    }
    // An empty list would find no clash and pass without having looked for anything.
    ASSERT_NE(paths.find("/usr/bin/riscos-sprite\n"), std::string::npos) << paths;
    write_file(work / "paths", bytes(paths.begin(), paths.end()));
    const run_result r = run({"/usr/bin/apt-file", "search", "-F", "-f", work / "paths"});
    std::string others;
    // Lines of our own packages are dropped, should the archive carry them; the bare prefix
    // "mirvane" covers mirvane-qt too. What remains belongs to someone else.
    std::istringstream found(r.out);
    for (std::string line; std::getline(found, line);)
        if (line.rfind("mirvane", 0) != 0 && line.rfind("python3-mirvane", 0) != 0 &&
            line.rfind("gimp-plugin-mirvane:", 0) != 0)
            others += line + "\n";
    EXPECT_EQ(others, "") << "paths other packages ship";
}

#ifdef MIRVANE_QT_TEST_PATH
// Double-clicking a sprite file: the desktop asks for the application of
// its MIME type, which is the window's entry, and runs it on the file.
TEST_F(Package, ASpriteFileOpensInTheWindow)
{
    ASSERT_FALSE(qt_deb.empty()) << "no mirvane-qt package beside " << deb;
    const std::string entry = root / "usr/share/applications/riscos-sprite-viewer.desktop";
    run_result r = run({"/usr/bin/desktop-file-validate", entry});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    r = run({root / "usr/bin/riscos-sprite-viewer", "--version"});
    EXPECT_EQ(r.out, "riscos-sprite-viewer " MIRVANE_VERSION_TEXT "\n");
    // The checks above need no display, so they are made even where the rest is skipped.
    if (!on_path("Xvfb") || !on_path("openbox") || !on_path("xdotool") || !on_path("gio"))
        GTEST_SKIP() << "Xvfb, openbox, xdotool and gio are needed";

    // The desktop's databases, made from the package alone.
    fs::create_directories(work / "data/mime/packages");
    fs::create_directories(work / "data/applications");
    fs::copy_file(root / "usr/share/mime/packages/mirvane.xml", work / "data/mime/packages/mirvane.xml");
    fs::copy_file(entry, work / "data/applications/riscos-sprite-viewer.desktop");
    ASSERT_EQ(run({"/usr/bin/update-mime-database", work / "data/mime"}).exit_code, 0);
    ASSERT_EQ(run({"/usr/bin/update-desktop-database", work / "data/applications"}).exit_code, 0);
    std::vector<sprite_recipe> sprites(10, sprite_recipe{});
    for (size_t i = 0; i < sprites.size(); ++i) {
        sprites[i].mode = 12;
        sprites[i].name = "s" + std::to_string(i);
    }
    write_file(work / "Ten,ff9", build_sprite_file(sprites));

    // Declared before the window manager, so that it is destroyed after it.
    Xvfb server("1024x768");
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    fs::create_directories(work / "config");
    // The data folders hold only what the package gave, and the fresh configuration folder keeps
    // the user's own choice of applications out. With the tree's usr/bin first in PATH, a bare
    // command name in the entry finds the packaged program.
    const std::vector<std::string> env = {"DISPLAY=" + server.Display(),
                                          "XDG_DATA_DIRS=" + work / "data",
                                          "XDG_DATA_HOME=" + work / "data",
                                          "XDG_CONFIG_HOME=" + work / "config",
                                          "PATH=" + root / "usr/bin" + ":/usr/bin:/bin",
                                          "QT_QPA_PLATFORM=xcb"};
    // openbox runs its startup command once it is up, so this file appearing means that windows
    // will be managed.
    const std::string ready = work / "openbox-ready";
    Background manager({"/usr/bin/openbox", "--startup", "/bin/touch " + ready},
                       {"DISPLAY=" + server.Display()});
    ASSERT_TRUE(wait_for([&] { return fs::exists(ready); })) << "openbox did not start";
    r = run({"/usr/bin/gio", "open", work / "Ten,ff9"}, env);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string window;
    // gio may return before the window is shown, so the search is repeated until xdotool prints a
    // window id.
    EXPECT_TRUE(wait_for([&] {
        window = run({"/usr/bin/xdotool", "search", "--name", "^Ten,ff9 - RISC OS sprites$"}, env).out;
        return !window.empty();
    })) << "no window for Ten,ff9";
    if (window.empty()) return;
    // xdotool prints one id a line; "123\n456\n" becomes "123".
    window = window.substr(0, window.find('\n'));
    const std::string pid = run({"/usr/bin/xdotool", "getwindowpid", window}, env).out;
    EXPECT_FALSE(pid.empty());
    // gio started the viewer, so the test holds no child to stop and goes by the window's process
    // id. An empty answer must not get here: atol would make it 0, and kill(0, ...) signals the
    // test's own process group.
    if (!pid.empty()) ::kill(pid_t(std::atol(pid.c_str())), SIGTERM);
}
#endif

} // namespace
