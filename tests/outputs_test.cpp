// SPDX-License-Identifier: MIT
// What the command line does to the outputs it is given: regular files
// replaced whole, links followed, pipes and devices written as they are,
// thumbnails written in place, and nothing left behind by a failure or a
// signal.
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

class Outputs : public ::testing::Test {
  protected:
    void SetUp() override
    {
        sprite = dir / "small.spr";
        write_file(sprite, build_sprite(small_masked_sprite()));
        env = {"XDG_CONFIG_HOME=" + config.Path()};
    }
    // With `named`, as on a file system without unnamed files: each
    // output is written under a temporary name beside it.
    run_result translate(std::vector<std::string> args, bool named = false)
    {
        args.insert(args.begin(), translate_path);
        return named ? run_prepared(refuse_unnamed_files, args, env) : run(args, env);
    }
    // Every name in the folder, to see what a run left there.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.Path())) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
    TempDir dir, config;
    std::string sprite;
    std::vector<std::string> env;
};

bool is_png(const bytes& data)
{
    rgba_image png;
    return decode_png(data, &png) && png.width > 0;
}

// The commands that write an output, OUT last.
const std::vector<std::vector<std::string>> writers = {
    {"convert"},
    {"thumbnail", "-s", "16"},
};

TEST_F(Outputs, RegularFilesAndLinks)
{
    for (const auto& command : writers) {
        const std::string what = command[0];
        // A regular file is replaced by the whole image.
        write_file(dir / "out.png", bytes{'o', 'l', 'd'});
        std::vector<std::string> args = command;
        args.insert(args.end(), {sprite, dir / "out.png"});
        run_result r = translate(args);
        ASSERT_EQ(r.exit_code, 0) << what << r.err;
        EXPECT_TRUE(is_png(read_file(dir / "out.png"))) << what;

        // A link stays a link; the file it names is replaced, in its own
        // folder, whether it exists or not yet.
        fs::create_directory(dir / "elsewhere");
        for (const bool target_exists : {true, false}) {
            fs::remove(dir / "elsewhere/real.png");
            fs::remove(dir / "link.png");
            if (target_exists) write_file(dir / "elsewhere/real.png", bytes{'o', 'l', 'd'});
            fs::create_symlink("elsewhere/real.png", dir / "link.png");
            args = command;
            args.insert(args.end(), {sprite, dir / "link.png"});
            r = translate(args);
            ASSERT_EQ(r.exit_code, 0) << what << r.err;
            EXPECT_TRUE(fs::is_symlink(dir / "link.png")) << what;
            EXPECT_TRUE(is_png(read_file(dir / "elsewhere/real.png"))) << what << target_exists;
            EXPECT_EQ(fs::directory_iterator(dir / "elsewhere")->path().filename(), "real.png");
        }
        fs::remove_all(dir / "elsewhere");
        fs::remove(dir / "link.png");
        fs::remove(dir / "out.png");
        EXPECT_EQ(names(), std::vector<std::string>{"small.spr"}) << what << ": nothing left behind";
    }
}

TEST_F(Outputs, PipesAreWrittenAsTheyAre)
{
    for (const auto& command : writers) {
        const std::string what = command[0];
        const std::string fifo = dir / "pipe.png";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        bytes got;
        std::thread reader([&] { got = read_file(fifo); });
        std::vector<std::string> args = command;
        args.insert(args.end(), {sprite, fifo});
        const run_result r = translate(args);
        reader.join();
        EXPECT_EQ(r.exit_code, 0) << what << r.err;
        EXPECT_TRUE(is_png(got)) << what;
        EXPECT_TRUE(fs::is_fifo(fifo)) << what;
        fs::remove(fifo);
    }
}

TEST_F(Outputs, DevicesAreWrittenAsTheyAre)
{
    // Nodes of the system's null and full devices, made here.
    const std::string null_node = dir / "null", full_node = dir / "full";
    if (::mknod(null_node.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0 ||
        ::mknod(full_node.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make device nodes here";
    for (const auto& command : writers) {
        const std::string what = command[0];
        std::vector<std::string> args = command;
        args.insert(args.end(), {sprite, null_node});
        run_result r = translate(args);
        EXPECT_EQ(r.exit_code, 0) << what << r.err;
        EXPECT_TRUE(fs::is_character_file(null_node)) << what;

        args = command;
        args.insert(args.end(), {sprite, full_node});
        r = translate(args);
        EXPECT_EQ(r.exit_code, 3) << what;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << what << r.err;
        EXPECT_TRUE(fs::is_character_file(full_node)) << what;
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"full", "null", "small.spr"}));
}

// Names as long as the folder takes: the temporary file beside one cannot
// add its ending, so it is cut short, and the output still arrives whole,
// replacing what stood there, with nothing left behind.
TEST_F(Outputs, LongNamesAreWritten)
{
    const long most = ::pathconf(dir.Path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(most, 16);
    const std::string longest = std::string(size_t(most) - 4, 'n') + ".png";
    // Of two-byte characters, which the cut keeps whole.
    std::string accented;
    while (accented.size() + 2 <= size_t(most) - 4) accented += "\xC3\xA9";
    accented += std::string(size_t(most) - 4 - accented.size(), 'e') + ".png";
    const std::string short_of = std::string(size_t(most) - 15, 's') + ".png"; // the ending still fits
    for (const std::string& name : {longest, accented, short_of}) {
        const std::string out = dir / name;
        for (const bool replacing : {false, true}) {
            if (replacing) write_file(out, bytes{'o', 'l', 'd'});
            const run_result r = translate({"convert", sprite, out}, replacing);
            ASSERT_EQ(r.exit_code, 0) << name.size() << r.err;
            EXPECT_TRUE(is_png(read_file(out))) << name.size();
            std::vector<std::string> expected = {name, "small.spr"};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(names(), expected) << name.size();
        }
        fs::remove(out);
    }
    // Many sprites into a folder, each under a name as long as it takes.
    fs::create_directory(dir / "d");
    const std::string stem(size_t(most) - 8, 'b'); // "-0-x.png" fills it
    sprite_recipe x = small_masked_sprite();
    x.name = "x";
    write_file(dir / (stem + ".spr"), build_sprite(x));
    const run_result r = translate({"convert", "--all", "-d", dir / "d", dir / (stem + ".spr")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    fs::remove(dir / (stem + ".spr"));
    size_t made = 0;
    for (const auto& e : fs::directory_iterator(dir / "d")) {
        EXPECT_EQ(e.path().filename().string().size(), size_t(most));
        ++made;
    }
    EXPECT_EQ(made, 1u);
}

// A thumbnailer's caller may make OUT itself and read it back through the
// descriptor it holds: the thumbnail must arrive in that very file.
TEST_F(Outputs, ThumbnailsArriveInTheFileTheCallerHolds)
{
    const std::string out = dir / "thumb.png";
    const int held = ::open(out.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(held, 0);
    const run_result r = translate({"thumbnail", "-s", "32", sprite, out});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    bytes got(1 << 16);
    const ssize_t n = ::pread(held, got.data(), got.size(), 0);
    ::close(held);
    ASSERT_GT(n, 0);
    got.resize(size_t(n));
    EXPECT_TRUE(is_png(got));
}

TEST_F(Outputs, AFailedThumbnailLeavesNothingThatLooksWhole)
{
    write_file(dir / "text.spr", bytes{'h', 'i'});
    // One the caller made is emptied; one that was not there is not made.
    write_file(dir / "given.png", bytes(100, 'x'));
    run_result r = translate({"thumbnail", dir / "text.spr", dir / "given.png"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(read_file(dir / "given.png").empty());
    r = translate({"thumbnail", dir / "text.spr", dir / "new.png"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(fs::exists(dir / "new.png"));
}

// Whether `child` holds open a new output file in `dir`, named as a
// temporary file or not named at all: its conversion is under way.
bool writing_into(pid_t child, const std::string& dir)
{
    std::error_code ignored;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", ignored)) {
        const std::string to = fs::read_symlink(fd.path(), ignored).string();
        // An unnamed file reads as "DIR/#INODE (deleted)".
        if (to.rfind(dir + "/", 0) == 0 &&
            (to.find(".tmp-") != std::string::npos || to.find("/#") != std::string::npos))
            return true;
    }
    return false;
}

// Starts a conversion of a quarter of a gigabyte of RGBA into out.png
// (with `named`, as where unnamed files are refused) and returns it
// stopped while it writes.
pid_t start_long_conversion(const TempDir& dir, const std::vector<std::string>& env, bool named)
{
    // 8192 x 8192 pixels.
    sprite_recipe s;
    s.width_words = 255;
    s.height_lines = 8191;
    for (uint32_t w = 0; w < words_of(s); ++w) s.image.push_back(w * 2654435761u);
    if (!fs::exists(dir / "large.spr")) write_file(dir / "large.spr", build_sprite(s));
    const pid_t child = ::fork();
    if (child == 0) {
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        if (named && !refuse_unnamed_files()) ::_exit(126);
        exec_or_exit({translate_path, "convert", "--space", "rgba32", dir / "large.spr", dir / "out.png"});
    }
    // Once it holds a new output file, the conversion is under way: stopped
    // while it stands, the child takes what the test sends mid-way. The wait
    // ends as soon as it writes, and lasts up to two minutes only so that a
    // busy machine cannot fail it.
    bool writing = false;
    for (int i = 0; i < 240000 && !writing; ++i) {
        writing = writing_into(child, dir.Path());
        if (!writing) ::usleep(500);
    }
    ::kill(child, SIGSTOP);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WUNTRACED), child);
    EXPECT_TRUE(WIFSTOPPED(status)) << "named " << named << ": ended before it was stopped, " << status;
    EXPECT_TRUE(writing && writing_into(child, dir.Path()))
        << "named " << named << ": stopped while it wrote";
    return child;
}

// A signal while a long conversion writes: the unfinished file goes, and
// the program ends by that signal, whether the file has a name yet or not.
TEST_F(Outputs, SignalsLeaveNoUnfinishedFile)
{
    for (const bool named : {false, true})
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            const pid_t child = start_long_conversion(dir, env, named);
            ::kill(child, signal);
            ::kill(child, SIGCONT);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << ": " << status;
            EXPECT_EQ(names(), (std::vector<std::string>{"large.spr", "small.spr"})) << signal << named;
        }
}

// Killed outright while it writes, a conversion leaves nothing: the file
// it writes has no name until it is whole.
TEST_F(Outputs, AKilledConversionLeavesNothing)
{
    write_file(dir / "out.png", bytes{'o', 'l', 'd'});
    const pid_t child = start_long_conversion(dir, env, false);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(names(), (std::vector<std::string>{"large.spr", "out.png", "small.spr"}));
    EXPECT_EQ(read_file(dir / "out.png"), (bytes{'o', 'l', 'd'}));
}

// Standard output named as a file (/dev/stdout, or "-" for create) is
// written into as the descriptor it is: at its end, never replaced; what
// is said beside a sprite file written there goes to standard error.
TEST_F(Outputs, StandardOutputByName)
{
    ASSERT_EQ(translate({"convert", sprite, dir / "pic.png"}).exit_code, 0);
    const run_result made = translate({"create", dir / "made,ff9", dir / "pic.png"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const bytes file = read_file(dir / "made,ff9");
    for (const char* out : {"/dev/stdout", "-"}) {
        const run_result r = translate({"create", out, dir / "pic.png"});
        ASSERT_EQ(r.exit_code, 0) << out << r.err;
        EXPECT_EQ(bytes(r.out.begin(), r.out.end()), file) << out;
        EXPECT_NE(r.err.find(": made pic from"), std::string::npos) << out << r.err;
    }
    EXPECT_FALSE(fs::exists("-"));
    const run_result bits = translate({"convert", sprite, "/dev/stdout"});
    ASSERT_EQ(bits.exit_code, 0) << bits.err;
    const run_result direct = translate({"convert", sprite, "-"});
    EXPECT_EQ(bits.out, direct.out);
    EXPECT_FALSE(bits.out.empty());
    // Appended where the shell appends.
    write_file(dir / "log", bytes{'l', 'o', 'g'});
    const std::string command =
        std::string(translate_path) + " convert '" + sprite + "' /dev/stdout >> '" + (dir / "log") + "'";
    ASSERT_EQ(run({"/bin/sh", "-c", command}, env).exit_code, 0);
    bytes expected = {'l', 'o', 'g'};
    expected.insert(expected.end(), bits.out.begin(), bits.out.end());
    EXPECT_EQ(read_file(dir / "log"), expected);
}

} // namespace
