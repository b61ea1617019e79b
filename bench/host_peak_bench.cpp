// SPDX-License-Identifier: MIT
// Peak memory and time of reading one large sprite through each host, in
// fresh processes: the command line's conversion (the reference), the
// gdk-pixbuf loader, the Qt plugin and the window's sheet of sprites. The
// peak is the most memory resident during the read above what the host's
// bare program held before it, put beside the size of the sprite's RGBA
// image; the modules are found as the platform finds them (a loaders
// cache naming the build's gdk-pixbuf loader, the build's Qt plugin folder
// in QT_PLUGIN_PATH).
//
//   host_peak_bench [--runs N] [--idle SECONDS] [CASE...]
//
// A CASE is a depth as translate_bench names them, with _mask for a masked
// sprite: 32bpp, 8bpp_pal256, 32bpp_mask. Without one, the 4096 x 4096
// 32-bit and 8-bit sprites.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_sprites.h"
#include "fresh_process.h"
#include "host_reads.h"

namespace {

struct host_read {
    const char* name;  // on the child's command line
    const char* label; // in the table
    host_read_func read;
    bool whole; // gives the sprite's image pixel for pixel
};

// The hosts this build has, the reference first.
const std::vector<host_read>& host_reads()
{
    static const std::vector<host_read> hosts = {
        {"cli", "command line, raw stream", read_with_cli, false},
#ifdef MIRVANE_BENCH_PIXBUF_MODULE
        {"pixbuf", "gdk-pixbuf, GdkPixbufLoader", read_with_pixbuf, true},
        {"pixbuf-file", "gdk-pixbuf, gdk_pixbuf_new_from_file", read_with_pixbuf_file, true},
#endif
#ifdef MIRVANE_BENCH_QT_PLUGIN_DIR
        {"qt", "Qt, QImageReader", read_with_qt, true},
#endif
#ifdef MIRVANE_BENCH_WINDOW
        {"tile", "window, the sprite's tile", read_with_window_tile, false},
        {"shown", "window, the sprite shown", read_with_window_shown, true},
        {"opened", "window, both as it opens the file", read_with_window_opened, true},
#endif
    };
    return hosts;
}

const host_read* host_named(const std::string& name)
{
    for (const host_read& h : host_reads())
        if (name == h.name) return &h;
    return nullptr;
}

// In the fresh process: the read, its figures printed on what was
// standard output, which becomes /dev/null for the hosts (the command
// line writes its stream there).
int run_child(const host_read& host, const std::string& path)
{
    const int figures_fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (figures_fd < 0 || null_fd < 0 || ::dup2(null_fd, STDOUT_FILENO) < 0) {
        std::perror("host_peak_bench");
        return 1;
    }
    ::close(null_fd);
    ReadFigures figures;
    const read_outcome got = host.read(path, &figures);
    if (!got.error.empty()) {
        std::fprintf(stderr, "host_peak_bench: %s: %s\n", host.name, got.error.c_str());
        return 1;
    }
    const bool written = ::dprintf(figures_fd, "%ld %ld %.9g %u %u\n", figures.BareKib(), figures.PeakKib(),
                                   figures.Seconds(), unsigned(got.width), unsigned(got.height)) > 0;
    return ::close(figures_fd) == 0 && written ? 0 : 1;
}

struct sprite_case {
    std::string name;
    const depth_case* depth;
    bool masked;
};

bool case_named(const std::string& name, sprite_case* c)
{
    for (const depth_case& d : bench_depths)
        for (const bool masked : {false, true})
            if (name == std::string(d.name) + (masked ? "_mask" : "")) {
                *c = {name, &d, masked};
                return true;
            }
    return false;
}

// A directory of the run's own, removed with what is in it.
class WorkDir {
  public:
    WorkDir()
    {
        char pattern[] = "/tmp/mirvane-host-peak-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) fPath = pattern;
    }
    ~WorkDir()
    {
        std::error_code ignored;
        if (!fPath.empty()) std::filesystem::remove_all(fPath, ignored);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const std::string& Path() const { return fPath; }

  private:
    std::string fPath;
};

// The children's environment: settings of their own, no display needed,
// and the build's modules where the platform looks for them.
bool prepare_environment(const WorkDir& work)
{
    const std::string config = work.Path() + "/config";
    std::filesystem::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's folder for the session's files, which it wants private.
    const std::string runtime = work.Path() + "/runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
#ifdef MIRVANE_BENCH_QT_PLUGIN_DIR
    ::setenv("QT_PLUGIN_PATH", MIRVANE_BENCH_QT_PLUGIN_DIR, 1);
#endif
#ifdef MIRVANE_BENCH_PIXBUF_MODULE
    std::string cache;
    if (!run_capturing({MIRVANE_BENCH_QUERY_LOADERS, MIRVANE_BENCH_PIXBUF_MODULE}, &cache) ||
        cache.find("riscos-sprite") == std::string::npos) {
        std::fprintf(stderr, "host_peak_bench: %s does not list %s\n", MIRVANE_BENCH_QUERY_LOADERS,
                     MIRVANE_BENCH_PIXBUF_MODULE);
        return false;
    }
    const std::string cache_file = work.Path() + "/loaders.cache";
    write_file(cache_file, bytes(cache.begin(), cache.end()));
    ::setenv("GDK_PIXBUF_MODULE_FILE", cache_file.c_str(), 1);
    // gdk-pixbuf picks the loader for a file by its MIME type: the
    // project's MIME package in a database of the run's own, in front of
    // the system's.
    const std::string mime = work.Path() + "/mime";
    std::filesystem::create_directories(mime + "/packages");
    std::filesystem::copy_file(MIRVANE_BENCH_MIME_PACKAGE, mime + "/packages/mirvane.xml");
    std::string ignored;
    if (!run_capturing({"/usr/bin/update-mime-database", mime}, &ignored)) {
        std::fprintf(stderr, "host_peak_bench: update-mime-database failed on %s\n", mime.c_str());
        return false;
    }
    const char* data_dirs = std::getenv("XDG_DATA_DIRS");
    const std::string system_dirs =
        data_dirs != nullptr && *data_dirs != '\0' ? data_dirs : "/usr/local/share:/usr/share";
    ::setenv("XDG_DATA_DIRS", (work.Path() + ":" + system_dirs).c_str(), 1);
#endif
    return true;
}

double mib(double kib)
{
    return kib / 1024;
}

// One table: each host's figures for one sprite, medians of `runs`
// processes.
bool report_case(const sprite_case& c, const std::string& path, int runs, double idle)
{
    const double image_kib = double(bench_side) * bench_side * 4 / 1024;
    std::printf("| %u x %u %s, RGBA image %.1f MiB | time (best) | x command line | peak above bare "
                "| x image | bare |\n",
                unsigned(bench_side), unsigned(bench_side), c.name.c_str(), mib(image_kib));
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    double reference_seconds = 0;
    for (const host_read& host : host_reads()) {
        std::vector<double> bare, above, seconds;
        for (int run = 0; run < runs; ++run) {
            idle_for(idle);
            const std::vector<double> r = run_fresh({"--child", host.name, path});
            if (r.size() != 5) {
                std::fprintf(stderr, "host_peak_bench: %s on %s failed\n", host.name, c.name.c_str());
                return false;
            }
            if (host.whole && (r[3] != bench_side || r[4] != bench_side)) {
                std::fprintf(stderr, "host_peak_bench: %s gave %.0f x %.0f for %s\n", host.name, r[3], r[4],
                             c.name.c_str());
                return false;
            }
            bare.push_back(r[0]);
            above.push_back(r[1] - r[0]);
            seconds.push_back(r[2]);
        }
        const double time = median(seconds), peak = median(above);
        if (reference_seconds == 0) reference_seconds = time;
        std::printf("| %s | %s (%s) | %.2f | %.1f MiB | %.2f | %.1f MiB |\n", host.label,
                    duration(time).c_str(), duration(least(seconds)).c_str(), time / reference_seconds,
                    mib(peak), peak / image_kib, mib(median(bare)));
        std::fflush(stdout);
    }
    std::printf("\n");
    return true;
}

const char usage_text[] = "usage: host_peak_bench [--runs N] [--idle SECONDS] [CASE...]\n"
                          "CASE: a depth such as 32bpp or 8bpp_pal256, with _mask for a masked sprite\n"
                          "(default: 32bpp 8bpp_pal256, 4096 x 4096).\n";

int usage()
{
    std::fputs(usage_text, stderr);
    return 2;
}

int run(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        const host_read* host = host_named(argv[2]);
        if (host == nullptr) {
            std::fprintf(stderr, "host_peak_bench: no host %s in this build\n", argv[2]);
            return 2;
        }
        return run_child(*host, argv[3]);
    }
    int runs = 3;
    // As translate_cold: long enough for the machine to take back what the
    // process before freed.
    double idle = 3;
    std::vector<sprite_case> cases;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        sprite_case c;
        if (const run_option got = read_run_option(argc, argv, &i, &runs, &idle); got != run_option::none) {
            if (got == run_option::bad) return usage();
        } else if (arg == "--help") {
            std::fputs(usage_text, stdout);
            return 0;
        } else if (case_named(arg, &c)) {
            cases.push_back(c);
        } else {
            std::fprintf(stderr, "host_peak_bench: no case %s\n", arg.c_str());
            return usage();
        }
    }
    if (cases.empty())
        for (const char* name : {"32bpp", "8bpp_pal256"}) {
            sprite_case c;
            case_named(name, &c);
            cases.push_back(c);
        }
    const WorkDir work;
    if (work.Path().empty()) {
        std::perror("host_peak_bench: mkdtemp");
        return 1;
    }
    if (!prepare_environment(work)) return 1;
    std::printf(
        "Reading one sprite through each host, each in fresh processes: wall time and the most memory "
        "resident above the bare program, medians of %d processes, %.0f s idle before each.\n\n",
        runs, idle);
    for (const sprite_case& c : cases) {
        const std::string path = work.Path() + "/" + c.name + ".spr";
        write_file(path, make_bench_sprite(*c.depth, c.masked));
        if (!report_case(c, path, runs, idle)) return 1;
        std::filesystem::remove(path);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "host_peak_bench: %s\n", e.what());
        return 1;
    }
}
