// SPDX-License-Identifier: MIT
// Paths and helpers the tests share.
#ifndef TESTS_TEST_SUPPORT_H
#define TESTS_TEST_SUPPORT_H

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "sprite_builder.h"

// Resident memory is the sanitizer's to say under these.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define UNDER_SANITIZER 1
#endif
#endif

const char* const addon_path = MIRVANE_ADDON_PATH;
const char* const translate_path = MIRVANE_TRANSLATE_PATH;
// The real sprite files: "sprites" in the shared folder, which is
// $MIRVANE_SHARED_DIR when set (CI points it at a missing folder to run as
// a clone of the project alone would), else the one beside the project.
extern const char* const sprites_dir;

// A fresh empty directory, removed with everything in it at destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return fPath; }
    std::string operator/(const std::string& leaf) const { return fPath + "/" + leaf; }

  private:
    std::string fPath;
};

// A pipe made at `path` with no writer: opened as a plain file is, it
// would hold its reader for ever. Should it still be there after a minute
// and a half, longer than any wait of the tests, a writer opens and closes
// it, so that a test that waited on it fails rather than hangs.
class WriterlessPipe {
  public:
    explicit WriterlessPipe(std::string path);
    ~WriterlessPipe();
    WriterlessPipe(const WriterlessPipe&) = delete;
    WriterlessPipe& operator=(const WriterlessPipe&) = delete;
    const std::string& Path() const { return fPath; }
    // The writer came: whatever read the pipe waited for it.
    bool WriterCame() const;

  private:
    const std::string fPath;
    mutable std::mutex fLock;
    std::condition_variable fDone;
    bool fEnding = false;
    bool fCame = false;
    std::thread fGuard;
};

// Joins path pieces: dir / "out" / "x.png".
inline std::string operator/(const std::string& dir, const std::string& leaf)
{
    return dir + "/" + leaf;
}

// `argv` as it is run here: behind the emulator in a cross build, else as
// it is.
std::vector<std::string> emulated(const std::vector<std::string>& argv);

// True when the tests run under an emulator.
inline bool under_emulator()
{
    return MIRVANE_TEST_EMULATOR[0] != '\0';
}

struct run_result {
    int exit_code;
    std::string out;
    std::string err;
};

// Runs a program with arguments (no shell), with extra environment
// settings "NAME=value", capturing its output.
// With `file_size_limit`, files it writes may not grow beyond that many
// bytes, as on a disk that fills up; with `address_limit_mib`, it may map
// no more than that in all, as on a machine short of memory.
run_result run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               long file_size_limit = -1, long address_limit_mib = -1);

// In a child process: becomes `argv` (no shell, behind the emulator in a
// cross build), or ends with exit code 127.
[[noreturn]] void exec_or_exit(const std::vector<std::string>& argv);

// As run, `prepare` called in the child before it becomes `argv` (an
// exit code of 126 when it returns false).
run_result run_prepared(const std::function<bool()>& prepare, const std::vector<std::string>& argv,
                        const std::vector<std::string>& env = {});

// In a child process: the system refuses unnamed temporary files
// (O_TMPFILE) from now on, as a file system without them does; false where
// that cannot be arranged.
bool refuse_unnamed_files();

// The unprivileged user nobody and group nogroup; false unless the tests
// run as root and the system has them.
bool find_nobody(uid_t* uid, gid_t* gid);

// What makes a child process that user and group, in no other groups, for
// run_prepared.
std::function<bool()> as_user(uid_t uid, gid_t gid);

// A PNG decoded to 8-bit RGBA.
struct rgba_image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t color_type = 0;
    uint32_t x_per_metre = 0, y_per_metre = 0; // its pHYs chunk; 0 without one
    const uint8_t* at(uint32_t x, uint32_t y) const { return &pixels.at((size_t(y) * width + x) * 4); }
};
bool decode_png(const bytes& png, rgba_image* image);

// A PNG of width x height pixels of one-bit black, made a row at a
// time: a large picture in a small file.
bytes black_png(uint32_t width, uint32_t height);

// `png` with its header stating width x height, its image data as it
// was: a picture that claims more than its file holds.
bytes restated_png(bytes png, uint32_t width, uint32_t height);

// What `riscos-sprite convert --space rgba32` makes of `file`, written as a PNG
// in `dir` and decoded: the pixels the desktop hosts must give.
rgba_image rgba32_reference(const std::string& file, const TempDir& dir);

// 4 bits, 8 x 2 pixels, one word a row; pixel 0 of row 0 masked out.
sprite_recipe small_masked_sprite();

// A 1-bit sprite of 32768 x 32767 pixels whose words (134 MB) the file
// does not hold: 8 GiB to decode, claimed by 100 bytes.
sprite_recipe huge_claim();

// A 32-bit sprite of 4096 x 4096 pixels, each a colour of its place: the
// largest image the in-process hosts' memory tests read.
constexpr uint32_t large_side = 4096;
bytes large_full_colour_file();

// Peak memory a read of a `large_side` square took above the bare process,
// as a multiple of its RGBA image, from the KiB a peak grew by.
inline double times_the_image(long growth_kib)
{
    return double(growth_kib) * 1024.0 / (double(large_side) * large_side * 4);
}
// The most the in-process hosts may take: the sprite's bytes, the add-on's
// one output buffer and the caller's image, with a little over for the rest.
constexpr double most_times_the_image = 3.2;

// The files of the shared sprite collection with their manifest rows.
struct manifest_row {
    std::string file;
    std::string reader; // "accept" or "reject:why"
    int sprite_count;
};
std::vector<manifest_row> read_manifest();
bool have_real_sprites();

// Runs `body` in a child process and returns how much its peak resident
// memory grew, in KiB, over what it was after `prepare`.
long peak_growth_kib(const std::function<void()>& prepare, const std::function<void()>& body);

// Runs `body` in a child process that may map only `extra_mib` MiB more
// than it has when it starts; returns its exit code (128 + signal when it
// died, as from an allocation that failed and was not handled).
int run_with_address_limit(size_t extra_mib, const std::function<void()>& body);

// Big-endian 32-bit value at p.
uint32_t be32_at(const bytes& data, size_t at);
float be_float_at(const bytes& data, size_t at);

#endif
