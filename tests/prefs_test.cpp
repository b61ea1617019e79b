// SPDX-License-Identifier: MIT
// The settings store: reading the file leniently, its messages, saving it
// only when changed and never losing the old file, and GetConfigMessage.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <GraphicsDefs.h>
#include <Message.h>
#include <TranslatorAddOn.h>

#include "PrefsLoader.h"
#include "test_support.h"

namespace {

// Checks the settings loader through real files: a test points XDG_CONFIG_HOME at a temporary
// folder, writes a file there, builds a PrefsLoader and compares its value, its stderr messages or
// the file left behind. The loader reads in its constructor and saves in its destructor, so a test
// must set the directory first, and can look at a saved file only after the loader's inner block
// has closed. The environment and the global prefs belong to the whole process and carry over from
// one test to the next.
const char header_line[] = "# RiscOSMirvane settings version 1.0\n";

// Points the settings directory at a fresh folder for one test.
class SettingsDir {
  public:
    // The member dir is built before this body runs, so its path is ready. The variable stays set
    // after the object is gone, so a later test has to set its own.
    SettingsDir() { ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1); }
    std::string File() const { return dir / "Mirvane_Settings"; }
    void Write(const std::string& text) const { write_file(File(), bytes(text.begin(), text.end())); }
    std::string Read() const
    {
        const bytes b = read_file(File());
        return std::string(b.begin(), b.end());
    }
    TempDir dir;
};

// One settings file and its outcome: the file's whole text, the color_space expected after
// loading, and the exact stderr text, where an empty string means the loader must stay silent.
struct load_case {
    const char* file;
    int32 value;
    const char* messages;
};

TEST(Prefs, ReadingTheFile)
{
    // The number is read as decimal and stops at the first character that does not fit: "8 bits"
    // gives 8 and "0x2008" gives 0. Numbers that name no color space, such as 99 and -1, are kept;
    // an unreadable or missing one leaves B_CMAP8. Messages repeat the rest of the line as it
    // stood, hence the two blanks before abc, and the line break appears only if the file had one.
    const load_case cases[] = {
        {"color_space = 8\n", B_RGB32, ""},
        {"   color_space=16\n", B_RGB15, ""},
        {"color_space = abc\n", B_CMAP8, "illegal color space in RiscOSMirvane settings:  abc\n"},
        {"colour = 3\n", B_CMAP8, "unknown RiscOSMirvane setting: colour = 3\n"},
        {"= 5\n", B_CMAP8, "unknown RiscOSMirvane settings line: = 5\n"},
        {"color_space = 99\n", 99, ""},
        {"color_space = 8 bits\n", B_RGB32, ""},
        {"color_space = 0x2008\n", 0, ""},
        {"color_space = -1\n", -1, ""},
        {"color_space =\n", B_CMAP8, "illegal color space in RiscOSMirvane settings: \n"},
        {"color_space =", B_CMAP8, "illegal color space in RiscOSMirvane settings: "},
        {"color_space = 2147483647\n", 2147483647, ""},
        {"color_space = -2147483648\n", INT32_MIN, ""},
        // Beyond 32 bits: refused like any other bad number.
        {"color_space = 2147483648\n", B_CMAP8,
         "illegal color space in RiscOSMirvane settings:  2147483648\n"},
        {"color_space = -99999999999\n", B_CMAP8,
         "illegal color space in RiscOSMirvane settings:  -99999999999\n"},
        // No '=': the message carries what follows the name.
        {"color_space\n", B_CMAP8, "illegal color space in RiscOSMirvane settings: \n"},
        {"color_space 5\n", B_CMAP8, "illegal color space in RiscOSMirvane settings:  5\n"},
        {"color_space = 5\ncolor_space = 8\n", B_RGB32, ""},
        {"# comment\n\n   \n\t# indented comment\ncolor_space = 5\n", B_RGB16, ""},
        {"bogus = 1\ncolor_space = 5\n", B_RGB16, "unknown RiscOSMirvane setting: bogus = 1\n"},
        {"color_spacex = 5\n", B_CMAP8, "unknown RiscOSMirvane setting: color_spacex = 5\n"},
        {"color_space = 5", B_RGB16, ""},
    };
    for (const load_case& c : cases) {
        SettingsDir dir;
        dir.Write(c.file);
        // Capturing has to start before the loader exists, because the messages are printed while
        // it is constructed.
        testing::internal::CaptureStderr();
        PrefsLoader p;
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.color_space.load(), c.value) << c.file;
        EXPECT_EQ(messages, c.messages) << c.file;
        // Loading must not mark the settings as changed, or the destructor would rewrite the file
        // after every start.
        EXPECT_FALSE(p.changed.load());
    }
}

TEST(Prefs, ZeroByteEndsTheFile)
{
    SettingsDir dir;
    // The length is given because a plain literal would end at the zero byte: 16 characters, the
    // zero, then 16 more make 33. The second line, with 8, must not be seen.
    dir.Write(std::string("color_space = 5\n\0color_space = 8\n", 33));
    PrefsLoader p;
    EXPECT_EQ(p.color_space.load(), B_RGB16);
}

TEST(Prefs, LongLinesArriveInPieces)
{
    // 1100 characters of name: the first 1023 are one piece and the rest
    // another, each reported as a line of its own.
    SettingsDir dir;
    const std::string long_name(1100, 'a');
    dir.Write(long_name + " = 1\ncolor_space = 8\n");
    testing::internal::CaptureStderr();
    PrefsLoader p;
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.color_space.load(), B_RGB32);
    const std::string first = "unknown RiscOSMirvane setting: " + long_name.substr(0, 1023);
    EXPECT_EQ(messages.substr(0, first.size()), first);
    // 1100 - 1023 leaves 77 characters. With the prefix directly before them and " = 1" directly
    // after, the search matches only if the split falls exactly there.
    EXPECT_NE(messages.find("unknown RiscOSMirvane setting: " + std::string(77, 'a') + " = 1\n"),
              std::string::npos);
}

TEST(Prefs, NoFileMeansDefaultsAndNothingWritten)
{
    SettingsDir dir;
    {
        PrefsLoader p;
        EXPECT_EQ(p.color_space.load(), B_CMAP8);
        EXPECT_FALSE(p.changed.load());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File()));
}

TEST(Prefs, SavesOnlyWhenChanged)
{
    SettingsDir dir;
    {
        PrefsLoader p;
        p.color_space = B_RGB16;
        // Assigning color_space does not by itself ask for a save; whoever changes it must set
        // this flag too.
        p.changed = true;
    }
    EXPECT_EQ(dir.Read(), std::string(header_line) + "color_space = 5\n");
    {
        PrefsLoader p;
        EXPECT_EQ(p.color_space.load(), B_RGB16);
        p.color_space = B_RGB32; // not marked changed: not saved
    }
    EXPECT_EQ(dir.Read(), std::string(header_line) + "color_space = 5\n");
    {
        PrefsLoader p;
        p.changed = true; // the same value, chosen again, is still saved
    }
    EXPECT_EQ(dir.Read(), std::string(header_line) + "color_space = 5\n");
    for (const auto& entry : std::filesystem::directory_iterator(dir.dir.Path()))
        EXPECT_EQ(entry.path().filename(), "Mirvane_Settings") << "no temporary file is left";
}

// Saves a change in a child process whose files may not grow past `limit`
// bytes, as on a disk that fills up.
void save_with_file_size_limit(rlim_t limit)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A write past the limit raises SIGXFSZ, which kills the process by default. Ignored, it
        // lets the write fail with an error that the loader can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small = {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
        {
            // The block around the loader must close before _exit, which runs no destructors;
            // otherwise no save would be tried at all.
            PrefsLoader p;
            p.color_space = B_RGBA32;
            p.changed = true;
        }
        ::_exit(0);
    }
    int status;
    ::waitpid(pid, &status, 0);
    // False if a signal ended the child, so a crash during the failed save shows up here. The
    // limit and the ignored signal end with the child and do not touch the other tests.
    ASSERT_TRUE(WIFEXITED(status));
}

TEST(Prefs, FailedSaveLeavesTheOldFile)
{
    const std::string old_text = std::string(header_line) + "color_space = 16\n";
    {
        SettingsDir dir;
        dir.Write(old_text);
        // The header line alone is 37 characters, so a limit of 20 bytes stops the write inside
        // it.
        save_with_file_size_limit(20); // the disk fills half-way
        EXPECT_EQ(dir.Read(), old_text);
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.dir.Path())) (void)entry, ++files;
        EXPECT_EQ(files, 1u) << "the half-written file is removed";
    }
    {
        // The new file cannot replace what stands at the name.
        SettingsDir dir;
        // A file cannot be renamed over a directory, and with something inside, the directory
        // cannot be removed as an empty one either. The save has to fail and clean up after
        // itself.
        std::filesystem::create_directories(dir.File() + "/inside");
        {
            PrefsLoader p;
            p.changed = true;
        }
        EXPECT_TRUE(std::filesystem::is_directory(dir.File() + "/inside"));
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.dir.Path())) (void)entry, ++files;
        EXPECT_EQ(files, 1u);
    }
    {
        // The settings directory does not exist yet: it is made, private
        // to the user, so that the choice is not lost.
        TempDir base;
        ::setenv("XDG_CONFIG_HOME", (base / "missing").c_str(), 1);
        {
            PrefsLoader p;
            p.changed = true;
        }
        EXPECT_TRUE(std::filesystem::exists(base / "missing" / "Mirvane_Settings"));
        // Exactly mode 0700: the group and others get no access.
        EXPECT_EQ(std::filesystem::status(base / "missing").permissions(), std::filesystem::perms::owner_all);
    }
    if (::geteuid() != 0) {
        // A directory that refuses new files (root is never refused).
        SettingsDir dir;
        dir.Write(old_text);
        // Without write permission no file can be created or renamed in the folder, though the old
        // one can still be read.
        std::filesystem::permissions(dir.dir.Path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        {
            PrefsLoader p;
            p.changed = true;
        }
        // Write permission has to come back before the folder's entries can be removed.
        std::filesystem::permissions(dir.dir.Path(), std::filesystem::perms::owner_all);
        EXPECT_EQ(dir.Read(), old_text);
    }
}

TEST(Prefs, SaveReplacesALinkInsteadOfWritingThroughIt)
{
    SettingsDir dir;
    const std::string victim = dir.dir / "victim";
    write_file(victim, bytes{'k', 'e', 'e', 'p'});
    // Opening the settings name for writing would follow this link and overwrite victim. Replacing
    // the name itself swaps the link for a plain file.
    std::filesystem::create_symlink(victim, dir.File());
    {
        PrefsLoader p;
        p.color_space = B_RGB32;
        p.changed = true;
    }
    EXPECT_EQ(read_file(victim), (bytes{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.File()));
    EXPECT_EQ(dir.Read(), std::string(header_line) + "color_space = 8\n");
}

TEST(Prefs, WhereTheFileLives)
{
    const char* old_home = std::getenv("HOME");
    // Copied into a string because the setenv calls below may invalidate the pointer from getenv,
    // which is also null when HOME is unset.
    const std::string home = old_home != nullptr ? old_home : "";
    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(settings_file_path(), "/somewhere/config/Mirvane_Settings");
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/user", 1);
    // A relative XDG_CONFIG_HOME counts as unset, so the path falls back to .config under HOME,
    // and to /tmp when HOME is missing as well.
    EXPECT_EQ(settings_file_path(), "/home/user/.config/Mirvane_Settings");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    EXPECT_EQ(settings_file_path(), "/tmp/Mirvane_Settings");
    ::setenv("HOME", home.c_str(), 1);
}

TEST(Prefs, GetConfigMessageReplacesTheField)
{
    prefs.color_space = B_RGB15;
    BMessage twice;
    twice.AddInt32("bits/space", 1);
    twice.AddInt32("bits/space", 2);
    twice.AddInt32("other", 7);
    BMessage text;
    // A field of another type under the same name: an int32 cannot be added to it, so the old
    // field has to be removed first.
    text.AddString("bits/space", "rgb");
    BMessage empty;
    for (BMessage* m : {&twice, &text, &empty}) {
        EXPECT_EQ(GetConfigMessage(m), B_OK);
        type_code type;
        int32 count, value;
        ASSERT_EQ(m->GetInfo("bits/space", &type, &count), B_OK);
        EXPECT_EQ(type, B_INT32_TYPE);
        // The two old values must give way to one, not gain a third.
        EXPECT_EQ(count, 1);
        ASSERT_EQ(m->FindInt32("bits/space", &value), B_OK);
        EXPECT_EQ(value, B_RGB15);
    }
    int32 other;
    EXPECT_EQ(twice.FindInt32("other", &other), B_OK);
    EXPECT_EQ(other, 7);
    EXPECT_NE(GetConfigMessage(nullptr), B_OK);
}

} // namespace
