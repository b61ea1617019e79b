// SPDX-License-Identifier: MIT
// The riscos-sprite command end to end: its output, messages and exit codes.
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <GraphicsDefs.h>

#include "SpriteFile.h"
#include "test_support.h"

namespace {

class Host : public ::testing::Test {
  protected:
    void SetUp() override
    {
        sprite = dir / "small.spr";
        write_file(sprite, build_sprite(small_masked_sprite()));
        env = {"XDG_CONFIG_HOME=" + config.Path()};
    }
    run_result translate(std::vector<std::string> args, long file_size_limit = -1,
                         long address_limit_mib = -1)
    {
        args.insert(args.begin(), translate_path);
        return run(args, env, file_size_limit, address_limit_mib);
    }
    size_t files_in(const std::string& path)
    {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(path)) (void)e, ++n;
        return n;
    }
    TempDir dir, config;
    std::string sprite;
    std::vector<std::string> env;
};

TEST_F(Host, Identify)
{
    write_file(dir / "text", bytes{'h', 'i'});
    run_result r = translate({"identify", sprite});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, sprite + ": RiscOSSprite 8x2 4bpp (+Mask)\n");
    r = translate({"identify", sprite, dir / "text", dir / "missing"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, sprite + ": RiscOSSprite 8x2 4bpp (+Mask)\n");
    EXPECT_EQ(r.err, dir / "text" + ": the file ends at byte 2, before the 56 bytes of a sprite's header\n" +
                         dir / "missing" + ": No such file or directory\n");
}

// A file of another image format, handed over by mistake, is refused
// saying what it is, by convert, identify and the list of --all alike,
// rather than by the header rule its bytes break.
TEST_F(Host, AnotherImageFormatIsNamed)
{
    const struct {
        std::string file;
        bytes head;
        std::string format;
    } cases[] = {
        {"a.png",
         {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'},
         "a PNG image"},
        {"a.jpg", {0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1}, "a JPEG image"},
        {"a.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, "a GIF image"},
        {"a.webp", {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' '}, "a WebP image"},
        {"a.txt", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', ' ', 'a', 't', ' '}, ""},
    };
    for (const auto& c : cases) {
        const std::string file = dir / c.file;
        write_file(file, c.head);
        // A file of no known format is told by the header rule it breaks.
        const std::string refused = c.format.empty()
                                        ? "the first sprite is not at offset 16"
                                        : "not a sprite this translator accepts (" + c.format + ")";
        run_result r = translate({"convert", file, dir / "out.png"});
        EXPECT_EQ(r.exit_code, 1) << c.file;
        EXPECT_EQ(r.err, file + ": " + refused + "\n");
        r = translate({"identify", file});
        EXPECT_EQ(r.err, file + ": " + refused + "\n");
        if (c.format.empty()) continue;
        r = translate({"identify", "--all", file});
        EXPECT_EQ(r.err, file + ": " + c.format + ", not a sprite file\n");
    }
}

// A folder named where a sprite file belongs is told the same way by
// every command, and counted as a failed input in a batch.
TEST_F(Host, AFolderAsAnInputIsSaidOnce)
{
    std::filesystem::create_directory(dir / "out");
    const std::string folder = dir / "sprites";
    std::filesystem::create_directory(folder);
    const std::string said = folder + ": Is a directory\n";
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"identify", folder}, ""},
        {{"identify", "--all", folder}, ""},
        {{"convert", folder, dir / "x.png"}, ""},
        {{"convert", folder, dir / "x"}, ""},
        {{"convert", folder, "-"}, ""},
        {{"convert", "-d", dir / "out", folder}, "0 converted, 1 failed\n"},
        {{"convert", "--all", "-d", dir / "out", folder}, "0 converted, 1 failed\n"},
        {{"thumbnail", folder, dir / "x.png"}, ""},
    };
    for (const auto& c : cases) {
        const run_result r = translate(c.args);
        const std::string what = c.args[0] + " " + c.args[1];
        EXPECT_EQ(r.exit_code, 1) << what;
        EXPECT_EQ(r.err, said) << what;
        EXPECT_EQ(r.out, c.out) << what;
    }
    EXPECT_EQ(files_in(dir / "out"), 0u);
}

TEST_F(Host, UsageAndHelp)
{
    // Each usage error said in its own words, then the way to the help.
    const std::string spaces = "cmap8, rgb15, rgba15, rgb16, rgb32, rgba32 or a number";
    const struct {
        std::vector<std::string> args;
        int code;
        std::string why; // of a usage error
    } cases[] = {
        {{}, 2, "no command given"},
        {{"--", "identify"}, 2, "no command given"},
        {{"identify"}, 2, "identify needs at least one file"},
        {{"frobnicate"}, 2, "unknown command frobnicate"},
        {{"convert", sprite}, 2, "convert needs IN and OUT, or -d DIR and inputs"},
        {{"convert", "--space", "rgb24", sprite, dir / "x.png"}, 2, "--space needs " + spaces},
        {{"convert", sprite, dir / "x.png", "--space"}, 2, "--space needs " + spaces},
        {{"convert", "--bogus", sprite, dir / "x.png"}, 2, "unknown option --bogus"},
        {{"convert", "-j", "0", "-d", dir.Path(), sprite}, 2, "-j needs a number of threads from 1 to 1024"},
        {{"convert", "-j", "2x", "-d", dir.Path(), sprite}, 2, "-j needs a number of threads from 1 to 1024"},
        {{"convert", "-d", dir.Path(), sprite, "-j"}, 2, "-j needs a number of threads from 1 to 1024"},
        {{"convert", "--format", "gif", "-d", dir.Path(), sprite}, 2, "--format needs png or bits"},
        {{"convert", "-d", "", sprite}, 2, "-d needs a directory"},
        {{"thumbnail", "-s", "4097", sprite, dir / "t.png"}, 2, "-s needs a thumbnail size from 1 to 4096"},
        {{"convert", "--max-memory", "99999999999999999999", sprite, dir / "x.png"},
         2,
         "--max-memory needs a number of MiB from 1 to 1073741824"},
        {{"identify", "--addon"}, 2, "--addon needs a path"},
        {{"--help"}, 0, ""},
        {{"--version"}, 0, ""},
    };
    for (const auto& c : cases) {
        const run_result r = translate(c.args);
        const std::string what = c.args.empty() ? "" : c.args[0] + " " + c.args.back();
        EXPECT_EQ(r.exit_code, c.code) << what;
        if (c.code == 2) {
            EXPECT_EQ(r.err, "riscos-sprite: " + c.why + "\nTry 'riscos-sprite --help'.\n") << what;
        }
    }
    EXPECT_NE(translate({"--help"}).out.find("Usage: riscos-sprite"), std::string::npos);
    const run_result bad_addon = translate({"--addon", dir / "none.so", "identify", sprite});
    EXPECT_EQ(bad_addon.exit_code, 1);
    EXPECT_NE(bad_addon.err.find("cannot load the add-on"), std::string::npos);
}

// The tools beside the programs take --help too, and never take an option
// for the file to write.
TEST_F(Host, ToolsTakeHelp)
{
    const std::string bin = std::filesystem::path(translate_path).parent_path();
    for (const char* tool : {"make_sample_sprite", "make_seeds"}) {
        const run_result help = run({bin + "/" + tool, "--help"});
        EXPECT_EQ(help.exit_code, 0) << tool;
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + tool, 0), 0u) << tool << ": " << help.out;
        const run_result bad = run({bin + "/" + tool, "--bogus"});
        EXPECT_EQ(bad.exit_code, 2) << tool;
        EXPECT_NE(bad.err.find("unknown option --bogus"), std::string::npos) << tool;
        const run_result none = run({bin + "/" + tool});
        EXPECT_EQ(none.exit_code, 2) << tool;
        EXPECT_NE(none.err.find("usage: "), std::string::npos) << tool;
    }
    EXPECT_FALSE(std::filesystem::exists("--help"));
    EXPECT_FALSE(std::filesystem::exists("--bogus"));
    // A folder that cannot be made is said, not thrown.
    const run_result blocked = run({bin + "/make_seeds", sprite});
    EXPECT_EQ(blocked.exit_code, 1);
    EXPECT_EQ(blocked.err.rfind("make_seeds: ", 0), 0u) << blocked.err;
}

TEST_F(Host, ConvertToRawStreamAndPng)
{
    run_result r = translate({"convert", "--space", "rgb32", sprite, dir / "out.bits"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const bytes raw = read_file(dir / "out.bits");
    ASSERT_EQ(raw.size(), 32u + 8 * 2 * 4);
    EXPECT_EQ(be32_at(raw, 24), uint32_t(B_RGB32));

    r = translate({"convert", "--space", "rgba32", sprite, dir / "out.PNG"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("wrote " + dir / "out.PNG"), std::string::npos);
    rgba_image png;
    ASSERT_TRUE(decode_png(read_file(dir / "out.PNG"), &png));
    EXPECT_EQ(png.width, 8u);
    EXPECT_EQ(png.height, 2u);
    EXPECT_EQ(png.at(0, 0)[3], 0) << "masked pixel is transparent";
    const uint8_t* p1 = png.at(1, 0); // palette entry 1: (221, 221, 221)
    EXPECT_EQ((std::vector<int>{p1[0], p1[1], p1[2], p1[3]}), (std::vector<int>{221, 221, 221, 255}));
    const uint8_t* p9 = png.at(1, 1); // entry 9: (238, 238, 0)
    EXPECT_EQ((std::vector<int>{p9[0], p9[1], p9[2]}), (std::vector<int>{238, 238, 0}));

    // Standard output gets the raw stream.
    r = translate({"convert", "--space", "cmap8", sprite, "-"});
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.out.size(), 32u + 8 * 2);
    EXPECT_EQ(uint8_t(r.out[32]), B_TRANSPARENT_MAGIC_CMAP8);
}

TEST_F(Host, SpaceForOneRunLeavesTheSettingAlone)
{
    const std::string saved = "# RiscOSMirvane settings version 1.0\ncolor_space = 5\n";
    write_file(config / "Mirvane_Settings", bytes(saved.begin(), saved.end()));
    ASSERT_EQ(translate({"convert", "--space", "8200", sprite, dir / "a.bits"}).exit_code, 0);
    EXPECT_EQ(be32_at(read_file(dir / "a.bits"), 24), uint32_t(B_RGBA32));
    ASSERT_EQ(translate({"convert", sprite, dir / "b.bits"}).exit_code, 0);
    EXPECT_EQ(be32_at(read_file(dir / "b.bits"), 24), uint32_t(B_RGB16));
    const bytes after = read_file(config / "Mirvane_Settings");
    EXPECT_EQ(std::string(after.begin(), after.end()), saved);
    EXPECT_EQ(translate({"settings"}).out, "5 (RGB 5:6:5 16 bits)\n");
    std::filesystem::remove(config / "Mirvane_Settings");
    EXPECT_EQ(translate({"settings"}).out, "4 (System Palette 8 bits)\n");
    EXPECT_EQ(translate({"--space", "99", "settings"}).out, "99 (not one of the six colour spaces)\n");
}

// Each colour space by the name users type, as the help and the usage
// errors list them (--space's is among the usage errors above), and with
// the label the settings view shows.
TEST_F(Host, ColourSpacesByNameAsTheHelpListsThem)
{
    const struct {
        const char* name;
        uint32_t space;
        const char* label;
    } spaces[] = {
        {"cmap8", B_CMAP8, "System Palette 8 bits"},  {"rgb15", B_RGB15, "RGB 5:5:5 16 bits"},
        {"rgba15", B_RGBA15, "RGBA 5:5:5:1 16 bits"}, {"rgb16", B_RGB16, "RGB 5:6:5 16 bits"},
        {"rgb32", B_RGB32, "RGB 8:8:8 32 bits"},      {"rgba32", B_RGBA32, "RGBA 8:8:8:8 32 bits"},
    };
    for (const auto& s : spaces) {
        const std::string out = dir / (std::string(s.name) + ".bits");
        ASSERT_EQ(translate({"convert", "--space", s.name, sprite, out}).exit_code, 0) << s.name;
        EXPECT_EQ(be32_at(read_file(out), 24), s.space) << s.name;
        EXPECT_EQ(translate({"--space", s.name, "settings"}).out,
                  std::to_string(s.space) + " (" + s.label + ")\n");
    }
    const std::string choices = "cmap8, rgb15, rgba15, rgb16, rgb32, rgba32 or a number";
    EXPECT_NE(translate({"--help"})
                  .out.find("  --space SPACE  colour space for this run only: cmap8, rgb15, rgba15, "
                            "rgb16,\n                 rgb32, rgba32 or a number; the saved setting "
                            "is not changed\n  -j N "),
              std::string::npos);
    EXPECT_EQ(translate({"settings", "set", "rgb24"}).err,
              "riscos-sprite: settings set needs " + choices + "\nTry 'riscos-sprite --help'.\n");
}

TEST_F(Host, FailuresLeaveNothingBehind)
{
    const bytes file = build_sprite(small_masked_sprite());
    write_file(dir / "cut.spr", bytes(file.begin(), file.end() - 1));
    write_file(dir / "cut-image.spr", bytes(file.begin(), file.begin() + 60));
    write_file(dir / "text.spr", bytes{'n', 'o'});
    const std::string out = dir / "out" / "image.png";
    std::filesystem::create_directory(dir / "out");
    write_file(out, bytes{'o', 'l', 'd'});

    // Each failure of an input is told the same way whatever the output is.
    const struct {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{"convert", dir / "cut.spr", out},
         1,
         dir / "cut.spr" + ": truncated: the file ends at byte 71 but the sprite needs 72 bytes\n"},
        {{"convert", dir / "cut-image.spr", out},
         1,
         dir / "cut-image.spr" + ": truncated: the file ends at byte 60 but the sprite needs 64 bytes\n"},
        {{"convert", dir / "text.spr", out},
         1,
         dir / "text.spr" + ": the file ends at byte 2, before the 56 bytes of a sprite's header\n"},
        {{"convert", dir / "none.spr", out}, 1, dir / "none.spr" + ": No such file or directory\n"},
        {{"convert", dir.Path(), out}, 1, dir.Path() + ": Is a directory\n"},
        // Reading this process's own memory from its start fails.
        {{"convert", "/proc/self/mem", out}, 1, "/proc/self/mem: read error: Input/output error\n"},
        {{"convert", "--space", "99", sprite, out},
         1,
         sprite + ": colour space 99 cannot be written as PNG\n"},
        {{"convert", sprite, dir / "missing" / "x.png"}, 3, ""},
    };
    for (const auto& c : cases) {
        const run_result r = translate(c.args);
        EXPECT_EQ(r.exit_code, c.code) << c.args[1];
        if (c.code != 3) {
            EXPECT_EQ(r.err, c.message);
        }
        EXPECT_EQ(read_file(out), (bytes{'o', 'l', 'd'})) << "the old output is untouched";
        EXPECT_EQ(files_in(dir / "out"), 1u) << "no temporary file is left";
        if (c.code == 1 && c.args[1] != "--space") {
            const run_result piped = translate({"convert", c.args[1], "-"});
            EXPECT_EQ(piped.exit_code, c.code) << c.args[1];
            EXPECT_EQ(piped.err, c.message);
            EXPECT_EQ(piped.out, "");
        }
    }
    const run_result r = translate({"identify", "/proc/self/mem"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "/proc/self/mem: read error: Input/output error\n");
}

TEST_F(Host, OutOfMemoryIsToldAsSuch)
{
#ifdef UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#else
    if (under_emulator()) GTEST_SKIP() << "the emulator reserves more address space than the limit allows";
    // 1 bit, 16384 x 4096 pixels: 8 MiB of file, 256 MiB of 32-bit pixels.
    sprite_recipe big;
    big.width_words = 511;
    big.height_lines = 4095;
    write_file(dir / "big.spr", build_sprite(big));
    for (const std::string& to : {dir / "big.bits", dir / "big.png", std::string("-")}) {
        const run_result r = translate({"convert", "--space", "rgba32", dir / "big.spr", to}, -1, 160);
        EXPECT_EQ(r.exit_code, 1) << to;
        EXPECT_EQ(r.err, dir / "big.spr" + ": out of memory\n") << to;
        EXPECT_EQ(r.out, "") << to;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "big.bits"));
#endif
}

TEST_F(Host, BatchOutputsThatCollideAreRefused)
{
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    std::filesystem::create_directory(dir / "out");
    for (const char* name : {"a/x.spr", "b/x.spr", "a/y,ff9", "b/y.spr"})
        write_file(dir / name, build_sprite(small_masked_sprite()));
    const struct {
        std::vector<std::string> args;
        std::string first, second, output;
    } cases[] = {
        {{"convert", "-d", dir / "out", dir / "a/x.spr", dir / "b/x.spr"},
         dir / "a/x.spr",
         dir / "b/x.spr",
         dir / "out" / "x.png"},
        {{"convert", "-d", dir / "out", "--format", "bits", dir / "a/y,ff9", dir / "b/y.spr"},
         dir / "a/y,ff9",
         dir / "b/y.spr",
         dir / "out" / "y.bits"},
        {{"convert", "--all", "-d", dir / "out", dir / "a/x.spr", dir / "b/x.spr"},
         dir / "a/x.spr" + "[0] sprite",
         dir / "b/x.spr" + "[0] sprite",
         dir / "out" / "x-0-sprite.png"},
    };
    for (const auto& c : cases) {
        const run_result r = translate(c.args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, "riscos-sprite: " + c.first + " and " + c.second + " would both be written to " +
                             c.output + "; nothing was converted\n");
        EXPECT_EQ(files_in(dir / "out"), 0u) << "nothing is written";
    }
}

TEST_F(Host, NoBitmapStreamOnATerminal)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    TempDir scratch;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int tty = ::open(terminal.c_str(), O_RDWR);
        const int err = ::open((scratch / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(tty, 1);
        ::dup2(err, 2);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        exec_or_exit({translate_path, "convert", sprite, "-"});
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const bytes err = read_file(scratch / "err");
    EXPECT_EQ(std::string(err.begin(), err.end()),
              "riscos-sprite: will not write a bitmap stream to a terminal; redirect standard output\n"
              "Try 'riscos-sprite --help'.\n");
}

TEST_F(Host, SettingsThatCannotBeSavedAreReported)
{
    // A missing directory is made, private to the user.
    std::vector<std::string> missing = {"XDG_CONFIG_HOME=" + config / "new" / "config"};
    run_result r = run({translate_path, "settings", "set", "rgb16"}, missing);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "5 (RGB 5:6:5 16 bits)\n");
    struct stat st;
    ASSERT_EQ(::stat((config / "new" / "config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(run({translate_path, "settings"}, missing).out, "5 (RGB 5:6:5 16 bits)\n");

    // One that cannot be made: below a file.
    write_file(config / "plain", bytes{'x'});
    r = run({translate_path, "settings", "set", "rgb16"}, {"XDG_CONFIG_HOME=" + config / "plain" / "config"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "riscos-sprite: the setting was not saved: " + config / "plain" / "config" +
                         " is missing and could not be made\n");

    // A settings file that cannot be written: a directory stands at its
    // name, which stops even the superuser.
    std::filesystem::create_directories(config / "blocked" / "Mirvane_Settings");
    r = run({translate_path, "settings", "set", "rgb32"}, {"XDG_CONFIG_HOME=" + config / "blocked"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "riscos-sprite: the setting was not saved: the settings file in " + config / "blocked" +
                         " could not be written\n");
    if (::geteuid() != 0) {
        std::filesystem::create_directories(config / "readonly");
        ::chmod((config / "readonly").c_str(), 0500);
        r = run({translate_path, "settings", "set", "rgb32"}, {"XDG_CONFIG_HOME=" + config / "readonly"});
        ::chmod((config / "readonly").c_str(), 0700);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find("could not be written"), std::string::npos) << r.err;
    }
}

TEST_F(Host, FullDiskLeavesNoPartialFile)
{
    // A 64 x 64 8-bit sprite: its PNG and raw stream are far over 200 bytes.
    sprite_recipe big;
    big.mode = 28;
    big.width_words = 15;
    big.height_lines = 63;
    for (uint32_t i = 0; i < 16 * 64; ++i) big.image.push_back(i * 2654435761u);
    write_file(dir / "big.spr", build_sprite(big));
    std::filesystem::create_directory(dir / "out");
    for (const char* name : {"big.png", "big.bits"}) {
        const run_result r = translate({"convert", dir / "big.spr", dir / "out" / name}, 200);
        EXPECT_EQ(r.exit_code, 3) << name << r.err;
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
        EXPECT_EQ(files_in(dir / "out"), 0u) << name;
    }
    if (::geteuid() != 0) {
        ::chmod((dir / "out").c_str(), 0500);
        EXPECT_EQ(translate({"convert", dir / "big.spr", dir / "out" / "x.png"}).exit_code, 3);
        ::chmod((dir / "out").c_str(), 0700);
        EXPECT_EQ(files_in(dir / "out"), 0u);
    }
}

TEST_F(Host, BatchConversion)
{
    write_file(dir / "two,ff9", build_sprite(small_masked_sprite()));
    write_file(dir / "bad.spr", bytes{'x'});
    std::filesystem::create_directory(dir / "out");
    run_result r =
        translate({"convert", "-j", "3", "-d", dir / "out", sprite, dir / "two,ff9", dir / "bad.spr"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "2 converted, 1 failed\n");
    EXPECT_EQ(r.err,
              dir / "bad.spr" + ": the file ends at byte 1, before the 56 bytes of a sprite's header\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "small.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "two.png"));
    EXPECT_EQ(files_in(dir / "out"), 2u);

    r = translate({"convert", "--format", "bits", "-d", dir / "out", sprite});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(dir / "out" / "small.bits").size(), 32u + 8 * 2);

    // Without -d, --format may say what OUT's ending chooses, not the opposite.
    const struct {
        const char* format;
        std::string out;
        int code;
    } one_output[] = {
        {"bits", dir / "plain", 0},     {"bits", dir / "plain.bits", 0}, {"png", dir / "image.png", 0},
        {"bits", dir / "image.png", 2}, {"png", dir / "plain", 2},       {"png", "-", 2},
    };
    for (const auto& c : one_output) {
        r = translate({"convert", "--format", c.format, sprite, c.out});
        EXPECT_EQ(r.exit_code, c.code) << c.format << " " << c.out << ": " << r.err;
        if (c.code == 0) {
            EXPECT_EQ(read_file(c.out).size() == 32u + 8 * 2, std::string(c.format) == "bits") << c.out;
        } else {
            EXPECT_NE(r.err.find("disagrees with " + c.out), std::string::npos) << r.err;
        }
    }

    // A folder that is not there is said once, before any input is read.
    r = translate({"convert", "-d", dir / "nowhere", sprite, dir / "two,ff9", dir / "none.spr"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "riscos-sprite: " + dir / "nowhere" + ": No such file or directory\n");
    r = translate({"convert", "--all", "-d", sprite, sprite});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, "riscos-sprite: " + sprite + ": Not a directory\n");
}

// The 134 MB file of zeros behind a header claiming 32768 x 32767 pixels:
// 4 GiB to decode, which a thumbnailer refuses from the header.
TEST_F(Host, MemoryBudgets)
{
    const sprite_recipe s = huge_claim();
    bytes huge = build_sprite(s);
    huge.resize(size_t(*s.next_offset) + 12, 0);
    write_file(dir / "huge.spr", huge);
    huge = {};
#ifdef UNDER_SANITIZER
    const long address_limit = -1;
#else
    const long address_limit = 1024; // MiB: twice the thumbnailer's budget
#endif
    run_result r = translate({"thumbnail", dir / "huge.spr", dir / "huge.png"}, -1, address_limit);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, dir / "huge.spr" +
                         ": too large: 32768 x 32767 would need 4225 MiB, more than the 512 MiB allowed\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "huge.png"));

    // The command line has no budget unless asked.
    sprite_recipe wide;
    wide.width_words = 31;
    wide.height_lines = 1023; // 1024 x 1024 pixels
    write_file(dir / "wide.spr", build_sprite(wide));
    r = translate({"convert", "--max-memory", "5", dir / "wide.spr", dir / "wide.png"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    r = translate({"convert", "--max-memory", "4", dir / "wide.spr", dir / "wide.png"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("too large: 1024 x 1024 would need 5 MiB, more than the 4 MiB allowed"),
              std::string::npos)
        << r.err;
    r = translate({"thumbnail", "--max-memory", "9", dir / "wide.spr", dir / "wide.png"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    r = translate({"convert", "--max-memory", "0", dir / "wide.spr", dir / "wide.png"});
    EXPECT_EQ(r.exit_code, 2);
}

// New-format mode word of sprite type `type` at `x` x `y` dots per inch.
uint32_t mode_at(uint32_t type, uint32_t x, uint32_t y)
{
    return (type << 27) | (y << 14) | (x << 1) | 1;
}

// Pixels twice as tall as wide (mode 12, and a new-format sprite of 90 x 45
// dots per inch) are recorded in PNG's pHYs and thumbnailed at their true
// shape; square ones (mode 27, 90 x 90 dpi) carry no pHYs. A pixel is never
// shown more than 8 times as long one way as the other: 180 x 22 dpi
// rounds to it, a mode word claiming more is held to it, in the thumbnail
// and in pHYs alike.
TEST_F(Host, PixelsAtTheirTrueShape)
{
    const struct {
        const char* what;
        uint32_t mode;
        uint32_t x_per_metre, y_per_metre; // 0: no pHYs
        uint32_t thumb_width, thumb_height;
    } cases[] = {
        {"mode 12", 12, 3544, 1772, 64, 128},
        {"90 x 45 dpi", mode_at(3, 90, 45), 3544, 1772, 64, 128},
        {"mode 2", 2, 886, 1772, 128, 64},
        {"mode 27", 27, 0, 0, 128, 128},
        {"90 x 90 dpi", new_mode(3), 0, 0, 128, 128},
        {"180 x 22 dpi", mode_at(3, 180, 22), 7087, 866, 16, 128},
        {"22 x 180 dpi", mode_at(3, 22, 180), 866, 7087, 128, 16},
        // 8191 dots per inch across: 322,480 a metre, an eighth of it down.
        {"8191 x 1 dpi", mode_at(3, 8191, 1), 322480, 40310, 16, 128},
        {"1 x 8191 dpi", mode_at(3, 1, 8191), 40310, 322480, 128, 16},
        {"180 x 21 dpi", mode_at(3, 180, 21), 7088, 886, 16, 128},
    };
    for (const auto& c : cases) {
        // 16 x 16 pixels at the mode's depth.
        sprite_recipe s;
        s.mode = c.mode;
        const int32_t bpp = depth_of_mode(c.mode);
        s.width_words = uint32_t(16 * bpp / 32 - 1);
        s.height_lines = 15;
        write_file(dir / "shape.spr", build_sprite(s));
        run_result r = translate({"convert", dir / "shape.spr", dir / "shape.png"});
        ASSERT_EQ(r.exit_code, 0) << c.what << r.err;
        rgba_image png;
        ASSERT_TRUE(decode_png(read_file(dir / "shape.png"), &png)) << c.what;
        EXPECT_EQ(png.width, 16u) << c.what << ": pixel for pixel";
        EXPECT_EQ(png.x_per_metre, c.x_per_metre) << c.what;
        EXPECT_EQ(png.y_per_metre, c.y_per_metre) << c.what;
        r = translate({"thumbnail", "-s", "128", dir / "shape.spr", dir / "thumb.png"});
        ASSERT_EQ(r.exit_code, 0) << c.what << r.err;
        ASSERT_TRUE(decode_png(read_file(dir / "thumb.png"), &png)) << c.what;
        EXPECT_EQ(png.width, c.thumb_width) << c.what;
        EXPECT_EQ(png.height, c.thumb_height) << c.what;
    }
}

// A thumbnailer takes no more than its budget, whatever the pixels' shape
// and however much of it the sprite takes: a stretched sprite within a few
// MiB, one at the budget's edge within the budget. Each in a child process
// whose address space holds the budget and the program itself.
TEST_F(Host, ThumbnailsStayWithinTheirBudget)
{
    const long program_mib = 64; // code, libraries, stacks and the thumbnail's PNG
#ifdef UNDER_SANITIZER
    const bool limited = false; // the sanitizers reserve more address space than that
#else
    const bool limited = !under_emulator();
#endif
    const struct {
        const char* what;
        uint32_t mode, width_words, height;
        long budget_mib;
        uint32_t thumb_width, thumb_height;
    } cases[] = {
        // 32,824 bytes claiming pixels 8191 times as tall as wide.
        {"512 x 512 at 8191 x 1 dpi", mode_at(1, 8191, 1), 15, 512, 4, 16, 128},
        {"288000 x 1 at 8191 x 1 dpi", mode_at(1, 8191, 1), 8999, 1, 512, 128, 1},
        {"288000 x 1 at 1 x 8191 dpi", mode_at(1, 1, 8191), 8999, 1, 512, 128, 1},
        // 11264 x 11264 pixels: 15 MiB of file, 484 MiB decoded, nearly all
        // of the 512 the thumbnailer allows; mode 0's pixels twice as tall.
        {"mode 0 at the budget's edge", 0, 351, 11264, 512, 64, 128},
        {"square at the budget's edge", 18, 351, 11264, 512, 128, 128},
    };
    for (const auto& c : cases) {
        sprite_recipe s;
        s.mode = c.mode;
        s.width_words = c.width_words;
        s.height_lines = c.height - 1;
        s.image.assign(words_of(s), 0x55555555);
        write_file(dir / "budget.spr", build_sprite(s));
        s = {};
        const long address_limit = limited ? c.budget_mib + program_mib : -1;
        const run_result r = translate({"thumbnail", "--max-memory", std::to_string(c.budget_mib),
                                        dir / "budget.spr", dir / "budget.png"},
                                       -1, address_limit);
        ASSERT_EQ(r.exit_code, 0) << c.what << ": " << r.err;
        rgba_image png;
        ASSERT_TRUE(decode_png(read_file(dir / "budget.png"), &png)) << c.what;
        EXPECT_EQ(png.width, c.thumb_width) << c.what;
        EXPECT_EQ(png.height, c.thumb_height) << c.what;
        // Alternate pixels of colours 0 and 1 (white and black) averaged.
        EXPECT_NEAR(png.at(0, 0)[0], 128, 1) << c.what;
        EXPECT_EQ(png.at(0, 0)[3], 255) << c.what;
    }
    std::filesystem::remove(dir / "budget.spr");
}

TEST_F(Host, ThumbnailsFitTheirSize)
{
    // 1-bit sprites of the given width (through last_bit) and height, in a
    // mode of square pixels; the left half of every row masked out, so that
    // alpha shows in the result.
    const struct {
        uint32_t width_words, last_bit, height, size;
        uint32_t width, thumb_width, thumb_height;
    } cases[] = {
        {0, 0, 1, 128, 1, 128, 128},      // enlarged 128 times
        {1, 1, 17, 128, 34, 102, 51},     // enlarged 3 times
        {6, 7, 40, 128, 200, 128, 26},    // reduced
        {127, 31, 10, 128, 4096, 128, 1}, // reduced, never below one row
        {1, 1, 17, 48, 34, 34, 17},       // fits already: unchanged
    };
    for (const auto& c : cases) {
        sprite_recipe s;
        s.mode = 18; // 640 x 512: square pixels
        s.width_words = c.width_words;
        s.last_bit = c.last_bit;
        s.height_lines = c.height - 1;
        const uint32_t row_words = c.width_words + 1;
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t w = 0; w < row_words; ++w) {
                s.image.push_back(0xAAAAAAAA);
                // Pixel x of the row is opaque when x >= width / 2.
                uint32_t mask = 0;
                for (uint32_t b = 0; b < 32; ++b)
                    if (w * 32 + b >= c.width / 2) mask |= 1u << b;
                s.mask.push_back(mask);
            }
        write_file(dir / "thumb.spr", build_sprite(s));
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        const run_result r =
            translate({"thumbnail", "-s", std::to_string(c.size), dir / "thumb.spr", dir / "thumb.png"});
        ASSERT_EQ(r.exit_code, 0) << what << r.err;
        rgba_image png;
        ASSERT_TRUE(decode_png(read_file(dir / "thumb.png"), &png)) << what;
        EXPECT_EQ(png.width, c.thumb_width) << what;
        EXPECT_EQ(png.height, c.thumb_height) << what;
        EXPECT_EQ(png.color_type, 6) << what << ": RGBA";
        EXPECT_EQ(png.at(png.width - 1, 0)[3], 255) << what << ": the right edge is opaque";
        if (c.width > 1) {
            EXPECT_EQ(png.at(0, 0)[3], 0) << what << ": the left edge is transparent";
        }
    }
    // Taller or wider than SIZE on one side only: reduced whole, so the
    // last row, black among white ones, still darkens the bottom edge.
    const struct {
        uint32_t width_words, last_bit, height;
        uint32_t thumb_width, thumb_height;
    } narrow[] = {
        {0, 0, 1000, 1, 128},
        {1, 31, 129, 64, 128},
    };
    for (const auto& c : narrow) {
        sprite_recipe s;
        s.mode = 18; // 640 x 512: square pixels
        s.width_words = c.width_words;
        s.last_bit = c.last_bit;
        s.height_lines = c.height - 1;
        s.image.assign(words_of(s), 0);
        for (uint32_t w = 0; w <= c.width_words; ++w) s.image[s.image.size() - 1 - w] = 0xFFFFFFFF;
        write_file(dir / "narrow.spr", build_sprite(s));
        const std::string what = "narrow " + std::to_string(c.height);
        const run_result r = translate({"thumbnail", "-s", "128", dir / "narrow.spr", dir / "narrow.png"});
        ASSERT_EQ(r.exit_code, 0) << what << r.err;
        rgba_image png;
        ASSERT_TRUE(decode_png(read_file(dir / "narrow.png"), &png)) << what;
        EXPECT_EQ(png.width, c.thumb_width) << what;
        EXPECT_EQ(png.height, c.thumb_height) << what;
        EXPECT_LT(png.at(0, png.height - 1)[0], 255) << what << ": the last row is in";
        EXPECT_EQ(png.at(0, 0)[0], 255) << what;
    }
    const run_result bad = translate({"thumbnail", "-s", "0", sprite, dir / "x.png"});
    EXPECT_EQ(bad.exit_code, 2);
    const run_result missing = translate({"thumbnail", dir / "none.spr", dir / "x.png"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err, dir / "none.spr" + ": No such file or directory\n");
}

} // namespace
