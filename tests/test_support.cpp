// SPDX-License-Identifier: MIT
#include "test_support.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <spng.h>
#include <unistd.h>

// Gives the tests scratch folders, child processes under limits or as another user, the list of
// sample sprites, and PNG files to make and decode. A command goes from run to run_prepared, which
// forks, sends the output to files in a scratch folder, prepares the child, executes the program
// and hands back exit code and texts. Two other helpers fork as well, but run a function in the
// child instead of a program. Children end in exec or _exit, so their copies of the parent's
// objects, such as the scratch folder, are not destroyed there.
extern char** environ;

TempDir::TempDir()
{
    std::string pattern = std::string(MIRVANE_TEST_TMP) + "/t-XXXXXX";
    // mkdtemp makes only the last folder of the path, so its parent has to exist first. It writes
    // the chosen name over the six X's in pattern.
    std::filesystem::create_directories(MIRVANE_TEST_TMP);
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    fPath = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Tests may leave read-only folders behind.
    for (auto& entry : std::filesystem::recursive_directory_iterator(fPath, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    // Removing an entry needs write permission on its folder, which is why the rights are added
    // before this.
    std::filesystem::remove_all(fPath, ignored);
}

// Makes the pipe and starts a guard that waits 90 seconds for the destructor. If that time runs
// out, the guard opens the writing end itself, so code stuck opening the pipe for reading gets
// free and the test can fail instead of hanging.
WriterlessPipe::WriterlessPipe(std::string path) : fPath(std::move(path))
{
    EXPECT_EQ(::mkfifo(fPath.c_str(), 0600), 0) << fPath << ": " << std::strerror(errno);
    fGuard = std::thread([this] {
        std::unique_lock<std::mutex> hold(fLock);
        // The predicate covers a destructor that was quicker than this thread, and wakeups without
        // cause.
        if (fDone.wait_for(hold, std::chrono::seconds(90), [this] { return fEnding; })) return;
        // Set before the open, so a reader that the open lets go already finds it true.
        fCame = true;
        hold.unlock();
        // Without O_NONBLOCK the guard itself would wait here when nobody reads; with it the open
        // just fails.
        const int fd = ::open(fPath.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
}

WriterlessPipe::~WriterlessPipe()
{
    {
        // The lock must be free again before the join, since the guard needs it to wake up and see
        // fEnding.
        std::lock_guard<std::mutex> hold(fLock);
        fEnding = true;
    }
    fDone.notify_all();
    fGuard.join();
}

bool WriterlessPipe::WriterCame() const
{
    std::lock_guard<std::mutex> hold(fLock);
    return fCame;
}

namespace {

std::string slurp(int fd)
{
    std::string out;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // An error ends the loop like the end of the file, so a descriptor of -1 gives an empty
        // string.
        if (n <= 0) break;
        out.append(buffer, size_t(n));
    }
    return out;
}

} // namespace

// Puts the emulator's words, split at each bar, in front of the command. With no emulator set, the
// command comes back unchanged.
std::vector<std::string> emulated(const std::vector<std::string>& argv)
{
    std::vector<std::string> words;
    const std::string emulator = MIRVANE_TEST_EMULATOR;
    for (size_t at = 0; !emulator.empty() && at <= emulator.size();) {
        // The last word has no bar behind it, so its end is the string's. For "x|-L" the words end
        // at 1 and 4, and at = 5 then stops the loop.
        const size_t bar = std::min(emulator.find('|', at), emulator.size());
        words.push_back(emulator.substr(at, bar - at));
        at = bar + 1;
    }
    if (!words.empty()) {
        // qemu-user installs its emulators in /usr/bin.
        const std::string found = "/usr/bin/" + words[0];
        words[0] = found;
    }
    words.insert(words.end(), argv.begin(), argv.end());
    return words;
}

void exec_or_exit(const std::vector<std::string>& plain_argv)
{
    const std::vector<std::string> argv = emulated(plain_argv);
    std::vector<char*> args;
    // The pointers lead into argv's strings, which have to live until execv takes over. It returns
    // only on failure, and the child then leaves with 127, as a shell does for a command not
    // found.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

// The limits are set in the child alone and stay in force across exec. A negative number leaves
// that limit as it is.
run_result run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               long file_size_limit, long address_limit_mib)
{
    return run_prepared(
        [&] {
            if (file_size_limit >= 0) {
                // The program's output goes to files too, so this limit also cuts off what it
                // prints.
                const rlimit limit = {rlim_t(file_size_limit), rlim_t(file_size_limit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (address_limit_mib >= 0) {
                // From MiB to bytes: 64 << 20 is 67108864.
                const rlimit limit = {rlim_t(address_limit_mib) << 20, rlim_t(address_limit_mib) << 20};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            return true;
        },
        argv, env);
}

// Output goes to files and not pipes, so a child that prints a lot cannot block on a full pipe
// while the parent waits for it to end.
run_result run_prepared(const std::function<bool()>& prepare, const std::vector<std::string>& argv,
                        const std::vector<std::string>& env)
{
    TempDir scratch;
    const std::string out_path = scratch / "out", err_path = scratch / "err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Opened before prepare, which may give up the rights needed to write in the scratch
        // folder.
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // putenv keeps the pointer itself, so the strings must last until exec. Each is a whole
        // NAME=value.
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        // 126 tells a failed preparation from a failed exec, which gives 127.
        if (!prepare()) ::_exit(126);
        exec_or_exit(argv);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run_result r;
    // A child killed by a signal counts as 128 plus its number: signal 11 gives 139.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const int out = ::open(out_path.c_str(), O_RDONLY), err = ::open(err_path.c_str(), O_RDONLY);
    r.out = slurp(out);
    r.err = slurp(err);
    ::close(out);
    ::close(err);
    return r;
}

// Makes openat fail with EOPNOTSUPP when asked for an unnamed file, as a file system without them
// would. The filter stays with the process and its children for good, so it belongs in a child's
// preparation.
bool refuse_unnamed_files()
{
#if defined(__x86_64__)
    constexpr uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr uint32_t arch = AUDIT_ARCH_AARCH64;
#else
    // Leads to false below before anything about the process is changed.
    constexpr uint32_t arch = 0;
#endif
    // The flag's own bit: O_TMPFILE also holds O_DIRECTORY, which opening
    // any folder sets.
    constexpr uint32_t unnamed = uint32_t(O_TMPFILE & ~O_DIRECTORY);
    // openat's flags are its third argument, the low word first.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 2 * sizeof(uint64_t)),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, unnamed, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    // The jumps count instructions to skip: a call other than openat skips 3 and a call without
    // the flag skips 1, and both land on the final allow. Another architecture is allowed at once,
    // since its call numbers differ.
    const sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    // The kernel takes a filter from an unprivileged process only after no_new_privs is set, so
    // that call comes first.
    return arch != 0 && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

bool find_nobody(uid_t* uid, gid_t* gid)
{
    const passwd* user = ::getpwnam("nobody");
    // Only root can switch to another user; on false, uid and gid are left as they were.
    if (::geteuid() != 0 || user == nullptr) return false;
    const group* nogroup = ::getgrnam("nogroup");
    *uid = user->pw_uid;
    *gid = nogroup != nullptr ? nogroup->gr_gid : user->pw_gid;
    return true;
}

std::function<bool()> as_user(uid_t uid, gid_t gid)
{
    return [uid, gid] {
        // The user must change last: once root is given up, the process may no longer change its
        // groups. Setting real, effective and saved ids together leaves no way back.
        return ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
               ::setresuid(uid, uid, uid) == 0;
    };
}

namespace {

std::string shared_sprites_dir()
{
    const char* shared = std::getenv("MIRVANE_SHARED_DIR");
    // A variable that is set but empty counts as unset and falls back to the built-in folder.
    return std::string(shared != nullptr && shared[0] != '\0' ? shared : MIRVANE_SHARED_DIR) + "/sprites";
}

const std::string sprites_dir_path = shared_sprites_dir();

} // namespace

// Points into the string above, which is initialised first because it stands first in this file.
// Static initialisers in other files cannot count on it.
const char* const sprites_dir = sprites_dir_path.c_str();

bool have_real_sprites()
{
    return std::filesystem::exists(std::string(sprites_dir) + "/MANIFEST.tsv");
}

// The first line with cells names the columns and later ones are looked up by name, so their order
// is free. A missing file gives no rows.
std::vector<manifest_row> read_manifest()
{
    std::ifstream in(std::string(sprites_dir) + "/MANIFEST.tsv");
    std::string line;
    std::vector<std::string> columns;
    std::vector<manifest_row> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t')) cells.push_back(cell);
        if (columns.empty()) {
            columns = cells;
            continue;
        }
        auto at = [&](const char* name) -> std::string {
            // Stops at the shorter of the two, so a row with too few cells gives an empty text,
            // and an area count of 0.
            for (size_t i = 0; i < columns.size() && i < cells.size(); ++i)
                if (columns[i] == name) return cells[i];
            return "";
        };
        rows.push_back({at("file"), at("reader"), std::atoi(at("area_count").c_str())});
    }
    return rows;
}

uint32_t be32_at(const bytes& data, size_t at)
{
    // at() throws on data that is too short instead of reading past its end. The bytes 0, 0, 1, 2
    // give 258.
    return uint32_t(data.at(at)) << 24 | uint32_t(data.at(at + 1)) << 16 | uint32_t(data.at(at + 2)) << 8 |
           uint32_t(data.at(at + 3));
}

float be_float_at(const bytes& data, size_t at)
{
    const uint32_t bits = be32_at(data, at);
    float f;
    // Copies the bits rather than converting the number: 0x3F800000 becomes 1.0.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Each step runs only if those before it worked, and all of them meet at the one call that frees
// the context. After a failure the image may be partly filled.
bool decode_png(const bytes& png, rgba_image* image)
{
    spng_ctx* ctx = spng_ctx_new(0);
    if (ctx == nullptr) return false;
    bool ok = spng_set_png_buffer(ctx, png.data(), png.size()) == 0;
    spng_ihdr ihdr;
    size_t size = 0;
    ok = ok && spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    if (ok) {
        image->width = ihdr.width;
        image->height = ihdr.height;
        image->color_type = ihdr.color_type;
        image->pixels.resize(size);
        // SPNG_DECODE_TRNS turns a tRNS chunk into alpha; without it such pixels would come out
        // opaque.
        ok = spng_decode_image(ctx, image->pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
        spng_phys phys;
        // Unit 1 is the metre. With no pHYs chunk or another unit, the image keeps the resolution
        // it had.
        if (ok && spng_get_phys(ctx, &phys) == 0 && phys.unit_specifier == 1) {
            image->x_per_metre = phys.ppu_x;
            image->y_per_metre = phys.ppu_y;
        }
    }
    spng_ctx_free(ctx);
    return ok;
}

namespace {

long max_rss_kib()
{
    rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux this is in KiB, and it is a peak that does not fall when memory is freed.
    return usage.ru_maxrss;
}

} // namespace

long peak_growth_kib(const std::function<void()>& prepare, const std::function<void()>& body)
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        prepare();
        // Read after prepare, so only what body takes beyond the peak so far counts as growth; a
        // body that stays below it gives 0.
        const long before = max_rss_kib();
        body();
        const long growth = max_rss_kib() - before;
        (void)!::write(pipe_fds[1], &growth, sizeof growth);
        ::_exit(0);
    }
    long growth = -1;
    (void)!::read(pipe_fds[0], &growth, sizeof growth);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    int status;
    ::waitpid(pid, &status, 0);
    return growth;
}

int run_with_address_limit(size_t extra_mib, const std::function<void()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::ifstream status("/proc/self/status");
        std::string line;
        size_t size_kib = 0;
        while (std::getline(status, line))
            if (line.rfind("VmSize:", 0) == 0) size_kib = std::strtoul(line.c_str() + 7, nullptr, 10);
        // The limit covers the whole address space, so the child's present size is added: 102400
        // KiB with 64 MiB extra gives 167936 KiB, then turned into bytes.
        const rlim_t limit = rlim_t(size_kib + extra_mib * 1024) * 1024;
        const rlimit address = {limit, limit};
        ::setrlimit(RLIMIT_AS, &address);
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Encodes row by row from a single row of zeros, so the whole image is never held unpacked,
// however large it is.
bytes black_png(uint32_t width, uint32_t height)
{
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    EXPECT_NE(ctx, nullptr);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE);
    spng_ihdr ihdr = {width, height, 1, SPNG_COLOR_TYPE_GRAYSCALE, 0, 0, 0};
    spng_set_ihdr(ctx, &ihdr);
    EXPECT_EQ(
        spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE), 0);
    // One bit a pixel, rounded up to whole bytes: a width of 9 needs 2.
    const bytes row((width + 7) / 8, 0);
    int code = 0;
    for (uint32_t y = 0; y < height && code == 0; ++y) code = spng_encode_row(ctx, row.data(), row.size());
    // The last row returns SPNG_EOI instead of 0, so any other code means that encoding broke off
    // early.
    EXPECT_EQ(code, SPNG_EOI);
    size_t size = 0;
    int error = 0;
    void* png = spng_get_png_buffer(ctx, &size, &error);
    EXPECT_NE(png, nullptr);
    bytes out(static_cast<uint8_t*>(png), static_cast<uint8_t*>(png) + size);
    // The buffer passes to the caller with spng_get_png_buffer, and freeing the context does not
    // free it.
    std::free(png);
    spng_ctx_free(ctx);
    return out;
}

// Changes only the size that the header states and leaves the pixel data alone, so the two can
// disagree. The check is worked out anew, or a decoder would reject the header for that instead.
bytes restated_png(bytes png, uint32_t width, uint32_t height)
{
    // The header chunk follows the 8-byte signature: its length, "IHDR",
    // the width and height, five bytes more, then its check.
    constexpr size_t type_at = 12, width_at = 16, crc_at = 29;
    if (png.size() < crc_at + 4) return png;
    for (int i = 0; i < 4; ++i) {
        // The highest byte comes first: 258 is stored as 0, 0, 1, 2.
        png[width_at + size_t(i)] = uint8_t(width >> (24 - 8 * i));
        png[width_at + 4 + size_t(i)] = uint8_t(height >> (24 - 8 * i));
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = type_at; i < crc_at; ++i) {
        crc ^= png[i];
        // The subtraction gives all ones when the low bit is set and 0 otherwise, so the
        // polynomial is applied only then.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc = ~crc;
    for (int i = 0; i < 4; ++i) png[crc_at + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

rgba_image rgba32_reference(const std::string& file, const TempDir& dir)
{
    // Calls that share a dir write to the same file, which is decoded before each returns.
    const std::string png = dir / "reference.png";
    const run_result r = run({translate_path, "convert", "--space", "rgba32", file, png});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    rgba_image image;
    EXPECT_TRUE(decode_png(read_file(png), &image)) << file;
    return image;
}

sprite_recipe small_masked_sprite()
{
    sprite_recipe s;
    s.mode = 27;
    s.height_lines = 1;
    s.image = {0x76543210, 0xFEDCBA98};
    // At mode 27's 4 bits a pixel the image holds the values 0 to 15 in order, lowest bits first,
    // and only the first pixel has a mask of 0.
    s.mask = {0xFFFFFFF0, 0xFFFFFFFF};
    return s;
}

bytes large_full_colour_file()
{
    sprite_recipe s;
    s.mode = new_mode(6);
    // Width and height are stored one less than they are, while the image holds the full square at
    // a word a pixel.
    s.width_words = large_side - 1;
    s.height_lines = large_side - 1;
    s.image.resize(size_t(large_side) * large_side);
    // The multiplication spreads neighbouring pixels over very different colours, and the top byte
    // stays 0.
    for (size_t i = 0; i < s.image.size(); ++i) s.image[i] = uint32_t(i * 0x9E3779B1u) & 0x00FFFFFF;
    return build_sprite(s);
}

sprite_recipe huge_claim()
{
    sprite_recipe s;
    s.width_words = 1023;
    s.height_lines = 32766;
    s.image = {0};
    // The header claims 1024 words by 32767 lines, 134213676 bytes with its own 44, though the
    // image holds a single word.
    s.next_offset = uint32_t(44 + 1024ull * 32767 * 4);
    return s;
}
