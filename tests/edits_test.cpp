// SPDX-License-Identifier: MIT
// What riscos-sprite's changes to a file keep of it and refuse, as a user
// meets them: its mode, owner and group, its write protection, a file that
// exists where one is made, what is no file, files too long to be sprite
// files, and changes made at once by several programs.
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <gtest/gtest.h>

#include "bitmap_png.h"
#include "edited_file.h"
#include "sprite_file.h"
#include "sprite_walk.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// A sprite file of one small sprite for each name.
bytes sprites_named(const std::vector<std::string>& names)
{
    std::vector<sprite_recipe> recipes;
    for (const std::string& name : names) {
        sprite_recipe r = small_masked_sprite();
        r.name = name;
        recipes.push_back(r);
    }
    return build_sprite_file(recipes);
}

std::vector<std::string> names_in_file(const std::string& path)
{
    const bytes data = read_file(path);
    std::vector<std::string> names;
    for (const sprite_entry& s : list_sprites(data.data(), data.size()).sprites) names.push_back(s.name);
    return names;
}

// A 2 x 2 PNG image.
void write_png(const std::string& path)
{
    rgba_bitmap image;
    image.width = image.height = 2;
    image.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};
    bytes out;
    const png_sink sink = [&](const void* data, size_t n) {
        out.insert(out.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
        return true;
    };
    ASSERT_EQ(write_rgba_png(image, sink).message, "");
    write_file(path, out);
}

std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> with_program(std::vector<std::string> args)
{
    args.insert(args.begin(), translate_path);
    return args;
}

// A run of riscos-sprite whose standard error the test reads as it comes,
// to know where the run has got to.
class Started {
  public:
    explicit Started(const std::vector<std::string>& args)
    {
        int pipe_ends[2];
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return;
        fPid = ::fork();
        if (fPid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(pipe_ends[1], 2);
            exec_or_exit(with_program(args));
        }
        ::close(pipe_ends[1]);
        fErr = pipe_ends[0];
    }
    ~Started()
    {
        if (fErr >= 0) ::close(fErr);
    }
    // Reads standard error until `words` have come; false at its end.
    bool Await(const std::string& words)
    {
        while (fSaid.find(words) == std::string::npos)
            if (!ReadMore()) return false;
        return true;
    }
    // The exit code once it ends; all it said in `said`.
    int Finish(std::string* said)
    {
        while (ReadMore()) {
        }
        int status = 0;
        ::waitpid(fPid, &status, 0);
        *said = fSaid;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    bool ReadMore()
    {
        char buffer[4096];
        const ssize_t n = ::read(fErr, buffer, sizeof buffer);
        if (n > 0) fSaid.append(buffer, size_t(n));
        return n > 0;
    }

    pid_t fPid = -1;
    int fErr = -1;
    std::string fSaid;
};

class Edits : public ::testing::Test {
  protected:
    void SetUp() override
    {
        file = dir / "t,ff9";
        write_png(dir / "icon.png");
    }
    TempDir dir;
    std::string file;
};

// Every change keeps the file's mode, owner and group, whether it is
// written unnamed first or under a temporary name; a hard link to it is
// split, the other name keeping the file as it was.
TEST_F(Edits, TheFileKeepsItsModeOwnerAndGroup)
{
    uid_t nobody = 0;
    gid_t nogroup = 0;
    const bool as_root = find_nobody(&nobody, &nogroup);
    const struct {
        mode_t mode;
        bool theirs; // owned by nobody:nogroup, where the tests may give it
        bool named;  // unnamed files refused
    } cases[] = {{0600, false, false}, {0640, true, false}, {0604, false, true}, {0664, true, true}};
    const std::vector<std::vector<std::string>> changes = {
        {"add", file, dir / "icon.png"},
        {"rename", file, "icon", "renamed"},
        {"remove", file, "renamed"},
        {"create", "--force", file, dir / "icon.png"},
    };
    for (const auto& c : cases) {
        if (c.theirs && !as_root) continue;
        write_file(file, sprites_named({"first"}));
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (c.theirs) {
            ASSERT_EQ(::chown(file.c_str(), nobody, nogroup), 0);
        }
        struct stat before;
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        for (const auto& change : changes) {
            const std::string what = change[0] + " " + std::to_string(c.mode) + (c.named ? " named" : "");
            const run_result r = c.named ? run_prepared(refuse_unnamed_files, with_program(change))
                                         : run(with_program(change));
            ASSERT_EQ(r.exit_code, 0) << what << ": " << r.err;
            struct stat after;
            ASSERT_EQ(::stat(file.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode & 07777, c.mode) << what;
            EXPECT_EQ(after.st_uid, before.st_uid) << what;
            EXPECT_EQ(after.st_gid, before.st_gid) << what;
        }
        EXPECT_EQ(names_in(dir.Path()), (std::vector<std::string>{"icon.png", "t,ff9"})) << "nothing left";
    }

    const bytes old = sprites_named({"first"});
    write_file(file, old);
    ASSERT_EQ(::link(file.c_str(), (dir / "other,ff9").c_str()), 0);
    ASSERT_EQ(run(with_program({"add", file, dir / "icon.png"})).exit_code, 0);
    EXPECT_EQ(read_file(dir / "other,ff9"), old);
    EXPECT_EQ(names_in_file(file), (std::vector<std::string>{"first", "icon"}));
}

// A file its user may not write to is refused, as an editor refuses it,
// and left as it was (exit 3). One whose mode lets no one write to it is
// refused even to root; --force changes it all the same for its owner or
// root, and it stays read-only. Another's file stays refused.
TEST_F(Edits, AReadOnlyFileIsRefused)
{
    uid_t nobody = 0;
    gid_t nogroup = 0;
    const bool as_root = find_nobody(&nobody, &nogroup);
    // Nobody reaches the folder and its files.
    if (as_root) {
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    }
    const std::function<bool()> as_self = [] { return true; };
    const std::function<bool()> as_nobody = as_root ? as_user(nobody, nogroup) : as_self;
    const struct {
        const char* what;
        mode_t mode;
        bool root_runs;   // else nobody (or the tests' own user) runs it
        bool nobodys;     // the file is nobody's, else root's (or the tests' user's)
        const char* says; // without --force
        bool forced;      // --force changes it
    } cases[] = {
        {"one's own, read-only", 0444, false, true, "it is read-only (--force changes it all the same)",
         true},
        {"root's, read-only", 0444, true, false,
         "read-only: its mode lets no one write to it (--force changes it all the same)", true},
        {"another's", 0644, false, false, "Permission denied", false},
    };
    const bytes old = sprites_named({"first"});
    for (const auto& c : cases) {
        if (!as_root && (c.root_runs || !c.nobodys)) continue;
        const std::function<bool()>& user = c.root_runs ? as_self : as_nobody;
        for (const std::string command : {"add", "rename", "remove", "create"}) {
            std::vector<std::string> args = {command, file, dir / "icon.png"};
            if (command == "rename") args = {command, file, "first", "renamed"};
            if (command == "remove") args = {command, file, "first"};
            const std::string what = std::string(c.what) + ", " + command;
            write_file(file, old);
            ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
            if (as_root) {
                ASSERT_EQ(::chown(file.c_str(), c.nobodys ? nobody : 0, c.nobodys ? nogroup : 0), 0);
            }
            run_result r = run_prepared(user, with_program(args));
            EXPECT_EQ(r.exit_code, 3) << what << ": " << r.err;
            // Told before anything is read.
            const std::string says = command == "create" ? "already exists" : c.says;
            EXPECT_NE(r.err.find(says), std::string::npos) << what << ": " << r.err;
            EXPECT_EQ(read_file(file), old) << what;

            args.insert(args.begin() + 1, "--force");
            r = run_prepared(user, with_program(args));
            EXPECT_EQ(r.exit_code, c.forced ? 0 : 3) << what << " --force: " << r.err;
            EXPECT_EQ(read_file(file) == old, !c.forced) << what << " --force";
            struct stat after;
            ASSERT_EQ(::stat(file.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode & 07777, c.mode) << what;
            if (c.nobodys && as_root) {
                EXPECT_EQ(after.st_uid, nobody) << what;
            }
        }
    }
}

// A folder that takes no new file is named where a change or a new file
// would be made in it, not the file, which its user may write to.
TEST_F(Edits, AFolderThatCannotBeWrittenIsNamed)
{
    uid_t nobody = 0;
    gid_t nogroup = 0;
    const bool as_root = find_nobody(&nobody, &nogroup);
    if (::geteuid() == 0 && !as_root) GTEST_SKIP() << "root needs another user for whom the folder is shut";
    const std::string shut = dir / "shut";
    ASSERT_EQ(::mkdir(shut.c_str(), 0755), 0);
    const std::string inside = shut + "/t,ff9";
    write_file(inside, sprites_named({"first"}));
    ASSERT_EQ(::chmod(inside.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shut.c_str(), 0555), 0);
    const std::function<bool()> user = as_root ? as_user(nobody, nogroup) : [] { return true; };
    // Unnamed first, and where the file system makes no unnamed files.
    const std::function<bool()> named = [&] { return refuse_unnamed_files() && user(); };
    const std::vector<std::vector<std::string>> changes = {
        {"add", inside, dir / "icon.png"},
        {"rename", inside, "first", "second"},
        {"create", shut + "/new,ff9", dir / "icon.png"},
        {"convert", inside, shut + "/first.png"},
    };
    for (const auto& args : changes)
        for (const std::function<bool()>* prepare : {&user, &named}) {
            const run_result r = run_prepared(*prepare, with_program(args));
            EXPECT_EQ(r.exit_code, 3) << args[0] << ": " << r.err;
            EXPECT_NE(r.err.find(": the folder " + shut + " cannot be written: Permission denied"),
                      std::string::npos)
                << args[0] << ": " << r.err;
        }
    EXPECT_EQ(names_in(shut), std::vector<std::string>{"t,ff9"});
    ASSERT_EQ(::chmod(shut.c_str(), 0755), 0);
}

// create makes a file and replaces none unless told to: one that exists
// is refused before any input is read (exit 3), pointing to add and
// --force. Where nothing is to be replaced (a device) it writes.
TEST_F(Edits, CreateReplacesAFileOnlyWithForce)
{
    ASSERT_EQ(run(with_program({"create", file, dir / "icon.png"})).exit_code, 0);
    const bytes made = read_file(file);
    for (const std::string& in : {dir / "icon.png", dir / "missing.png"}) {
        const run_result r = run(with_program({"create", file, in}));
        EXPECT_EQ(r.exit_code, 3) << r.err;
        EXPECT_NE(r.err.find("t,ff9: already exists; nothing was written (add adds sprites to it; --force "
                             "replaces it)"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(read_file(file), made);
    }
    write_file(file, sprites_named({"a", "b", "c"}));
    const run_result forced = run(with_program({"create", "--force", file, dir / "icon.png"}));
    ASSERT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_EQ(read_file(file), made);
    const run_result device = run(with_program({"create", "/dev/null", dir / "icon.png"}));
    EXPECT_EQ(device.exit_code, 0) << device.err;
    EXPECT_EQ(names_in(dir.Path()), (std::vector<std::string>{"icon.png", "t,ff9"}));
}

// A pipe or device is no file to change: refused at once (exit 1), never
// waited on.
TEST_F(Edits, WhatIsNoFileIsNotChanged)
{
    const std::string fifo = dir / "pipe,ff9";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& target : {fifo, std::string("/dev/stdin"), std::string("/dev/null")}) {
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"add", target, dir / "icon.png"},
                 {"add", "--force", target, dir / "icon.png"},
                 {"remove", target, "x"},
                 {"rename", target, "x", "y"},
             }) {
            const run_result r = run(with_program(args));
            EXPECT_EQ(r.exit_code, 1) << args[0] << " " << target << ": " << r.err;
            EXPECT_NE(r.err.find(target + ": not a regular file"), std::string::npos) << r.err;
        }
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A pipe as create's input is read as it comes, once a program writes
// into it (the wait is told); a device that never ends is read no further
// than its head says.
TEST_F(Edits, PipesAreReadAsTheyCome)
{
    const std::string fifo = dir / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Started create({"create", "--name", "piped", file, fifo});
    ASSERT_TRUE(create.Await("pipe.png: waiting for a program to write into it"));
    {
        const bytes png = read_file(dir / "icon.png");
        const int writer = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::write(writer, png.data(), png.size()), ssize_t(png.size()));
        ::close(writer);
    }
    std::string said;
    ASSERT_EQ(create.Finish(&said), 0) << said;
    EXPECT_EQ(names_in_file(file), std::vector<std::string>{"piped"});

    const run_result zeros = run(with_program({"create", dir / "z,ff9", "/dev/zero"}));
    EXPECT_EQ(zeros.exit_code, 1);
    EXPECT_NE(zeros.err.find("/dev/zero: neither a PNG image nor a sprite file"), std::string::npos)
        << zeros.err;
    EXPECT_FALSE(fs::exists(dir / "z,ff9"));
}

// A file longer than a sprite file's offsets reach is refused by its size
// alone; a long one of zeros by its head, never read whole: both within a
// small address space, where reading them would fail.
TEST_F(Edits, LongFilesAreRefusedUnread)
{
    const std::string huge = dir / "huge,ff9", zeros = dir / "zeros";
    for (const auto& [path, size] : {std::pair<std::string, off_t>{huge, off_t(40) << 30},
                                     std::pair<std::string, off_t>{zeros, off_t(3) << 30}}) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const bool sparse = ::ftruncate(fd, size) == 0;
        ::close(fd);
        if (!sparse) GTEST_SKIP() << "no sparse files here";
    }
    write_file(file, sprites_named({"first"}));
#ifdef UNDER_SANITIZER
    const long address_mib = -1; // the sanitizer's shadow needs more
#else
    const long address_mib = 512;
#endif
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"add", huge, dir / "icon.png"},
         "huge,ff9: too large: 42949672960 bytes, more than a sprite file's 32-bit offsets reach"},
        {{"remove", huge, "first"}, "huge,ff9: too large: 42949672960 bytes"},
        {{"create", dir / "out,ff9", huge}, "huge,ff9: too large"},
        {{"add", file, zeros}, "zeros: neither a PNG image nor a sprite file"},
        {{"create", dir / "out,ff9", zeros}, "zeros: neither a PNG image nor a sprite file"},
        {{"add", zeros, dir / "icon.png"}, "zeros: not a sprite file that can be changed"},
    };
    for (const auto& c : cases) {
        const run_result r = run(with_program(c.args), {}, -1, address_mib);
        EXPECT_EQ(r.exit_code, 1) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(names_in_file(file), std::vector<std::string>{"first"});
    EXPECT_FALSE(fs::exists(dir / "out,ff9"));
}

// Changes at once: each waits for the file's lock, which the test holds as
// flock(1) would, and says so; meanwhile another program puts a new file in
// its place. Once the lock is let go, every change is made to the file as
// the one before left it: no sprite is lost.
TEST_F(Edits, ChangesAtOnceLoseNothing)
{
    write_file(file, sprites_named({"first"}));
    const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::vector<std::unique_ptr<Started>> adds;
    for (int i = 0; i < 4; ++i) {
        const std::string png = dir / ("x" + std::to_string(i) + ".png");
        fs::copy_file(dir / "icon.png", png);
        adds.push_back(std::make_unique<Started>(std::vector<std::string>{"add", file, png}));
        ASSERT_TRUE(adds.back()->Await("t,ff9: waiting for another program to finish changing it")) << i;
    }
    write_file(dir / "new,ff9", sprites_named({"first", "theirs"}));
    fs::rename(dir / "new,ff9", file);
    ::close(held);
    for (size_t i = 0; i < adds.size(); ++i) {
        std::string said;
        EXPECT_EQ(adds[i]->Finish(&said), 0) << i << ": " << said;
    }
    std::vector<std::string> names = names_in_file(file);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"first", "theirs", "x0", "x1", "x2", "x3"}));
}

// A program that changes the file without its lock, between the read and
// the write, keeps its change: the write is refused (exit 3) and nothing of
// it is left.
TEST_F(Edits, AChangeMadeMeanwhileIsKept)
{
    const bytes mine = sprites_named({"mine"});
    const bytes theirs = sprites_named({"first", "theirs"});
    for (const bool in_place : {false, true}) {
        write_file(file, sprites_named({"first"}));
        EditedFile edit;
        ASSERT_EQ(edit.Open(file).what, outcome::ok);
        whole_input read;
        ASSERT_EQ(edit.Read(&read).what, outcome::ok);
        EXPECT_EQ(read.bytes, sprites_named({"first"}));
        if (in_place) {
            write_file(file, theirs);
        } else {
            write_file(dir / "new,ff9", theirs);
            fs::rename(dir / "new,ff9", file);
        }
        const result r = edit.Replace(mine.data(), mine.size());
        EXPECT_EQ(r.what, outcome::write_failed) << in_place;
        EXPECT_NE(r.message.find("t,ff9: changed by another program since it was read; nothing was written"),
                  std::string::npos)
            << r.message;
        EXPECT_EQ(read_file(file), theirs) << in_place;
        EXPECT_EQ(names_in(dir.Path()), (std::vector<std::string>{"icon.png", "t,ff9"})) << in_place;
    }
}

} // namespace
