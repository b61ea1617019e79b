// SPDX-License-Identifier: MIT
// The first translation of a fresh process beside the ones after it. Most
// hosts translate once a process, or once in a while: the command line, a
// thumbnailer, a window opening an image. Each case runs in processes of
// its own, started after the machine has been left idle for a moment, and
// the first call's time is reported beside the median of the calls that
// follow it in the same process, both against a memcpy of the same bytes.
//
//   translate_cold [--runs N] [--idle SECONDS] [--all] [CASE...]
//
// A CASE is named as in translate_bench without its "Translate/", such as
// 32bpp/RGB32 or icon_64x64_4bpp_mask/RGBA32.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <GraphicsDefs.h>

#include "bench_measure.h"
#include "bench_sprites.h"

extern char** environ;

namespace {

struct cold_case {
    std::string name;
    const depth_case* depth;
    bool masked;
    int32 space;
    uint32_t side;
};

std::vector<cold_case> all_cases()
{
    std::vector<cold_case> cases;
    for (const space_case& space : bench_spaces)
        for (const depth_case& d : bench_depths)
            for (bool masked : {false, true})
                cases.push_back({std::string(d.name) + (masked ? "_mask/" : "/") + space.name, &d, masked,
                                 space.value, bench_side});
    cases.push_back({"icon_64x64_4bpp_mask/RGBA32", &bench_depths[1], true, B_RGBA32, 64});
    return cases;
}

// Without names, one case of each kind of walk the hosts meet most.
const char* const default_cases[] = {
    "1bpp/CMAP8",  "4bpp_mask/RGBA32", "8bpp_pal256/CMAP8", "8bpp_pal256/RGBA32",
    "16bpp/RGB16", "32bpp/RGB32",      "32bpp_mask/RGBA32", "icon_64x64_4bpp_mask/RGBA32",
};

// What one fresh process measured.
struct cold_run {
    double cold = 0, warm = 0; // seconds a call
    double cold_faults = 0, warm_faults = 0;
    double limit = 0; // seconds of a memcpy of the bytes read and written
};

// In the fresh process: the first translation, then the ones after it.
int run_child(const cold_case& c)
{
    const bytes sprite = make_bench_sprite(*c.depth, c.masked, c.side, c.side);
    const uint64_t pixels = uint64_t(c.side) * c.side;
    std::vector<unsigned char> out = bench_destination(pixels, c.side);
    LoadedAddOn addon;
    const AddOn& translator = addon.For(c.space);
    size_t written = 0;
    cold_run r;
    long faults = minor_faults();
    r.cold = timed_translation(translator, sprite, &out, &written);
    r.cold_faults = double(minor_faults() - faults);
    if (r.cold < 0) return 1;
    std::vector<double> warm;
    double total = 0;
    faults = minor_faults();
    while (warm.size() < 5 || (total < 0.3 && warm.size() < 10000)) {
        const double call = timed_translation(translator, sprite, &out, &written);
        if (call < 0) return 1;
        warm.push_back(call);
        total += call;
    }
    r.warm_faults = double(minor_faults() - faults) / double(warm.size());
    std::nth_element(warm.begin(), warm.begin() + long(warm.size() / 2), warm.end());
    r.warm = warm[warm.size() / 2];
    r.limit = memcpy_seconds(sprite.size() + written);
    std::printf("%.9g %.9g %.9g %.9g %.9g\n", r.cold, r.warm, r.cold_faults, r.warm_faults, r.limit);
    return 0;
}

// Runs `name` in a fresh process of this program and reads what it measured.
bool run_fresh(const std::string& name, cold_run* r)
{
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    char self[] = "/proc/self/exe", child[] = "--child";
    std::string case_name = name;
    char* argv[] = {self, child, case_name.data(), nullptr};
    pid_t pid;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (spawned != 0) {
        ::close(pipe_ends[0]);
        return false;
    }
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    ::close(pipe_ends[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf", &r->cold, &r->warm, &r->cold_faults,
                       &r->warm_faults, &r->limit) == 5;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds, or microseconds below one.
std::string duration(double seconds)
{
    char text[32];
    if (seconds < 1e-3)
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
    return text;
}

const char usage_text[] = "usage: translate_cold [--runs N] [--idle SECONDS] [--all] [CASE...]\n";

int usage()
{
    std::fputs(usage_text, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<cold_case> cases = all_cases();
    auto find = [&](const std::string& name) -> const cold_case* {
        for (const cold_case& c : cases)
            if (c.name == name) return &c;
        return nullptr;
    };
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        const cold_case* c = find(argv[2]);
        return c == nullptr ? 2 : run_child(*c);
    }

    int runs = 3;
    // Long enough for this machine to have taken back what the process
    // before freed, as it would have before a command run on its own.
    double idle = 3;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--runs" || arg == "--idle") && i + 1 < argc) {
            char* end = nullptr;
            const double value = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || value < 0) return usage();
            if (arg == "--runs") {
                if (value < 1) return usage();
                runs = int(value);
            } else {
                idle = value;
            }
        } else if (arg == "--help") {
            std::fputs(usage_text, stdout);
            return 0;
        } else if (arg == "--all") {
            for (const cold_case& c : cases) names.push_back(c.name);
        } else if (find(arg) != nullptr) {
            names.push_back(arg);
        } else {
            std::fprintf(stderr, "translate_cold: no case %s\n", arg.c_str());
            return usage();
        }
    }
    if (names.empty()) names.assign(std::begin(default_cases), std::end(default_cases));

    std::printf("First translation of a fresh process (cold) and the ones after it (warm), medians of %d "
                "processes, %.0f s idle before each:\n\n",
                runs, idle);
    std::printf(
        "| case | cold | warm | cold / warm | cold x memcpy | warm x memcpy | faults, first call |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (const std::string& name : names) {
        std::vector<double> cold, warm, cold_ratio, warm_ratio, faults;
        for (int run = 0; run < runs; ++run) {
            std::this_thread::sleep_for(std::chrono::duration<double>(idle));
            cold_run r;
            if (!run_fresh(name, &r)) {
                std::fprintf(stderr, "translate_cold: %s failed\n", name.c_str());
                return 1;
            }
            cold.push_back(r.cold);
            warm.push_back(r.warm);
            cold_ratio.push_back(r.cold / r.limit);
            warm_ratio.push_back(r.warm / r.limit);
            faults.push_back(r.cold_faults);
        }
        const double c = median(cold), w = median(warm);
        std::printf("| %s | %s | %s | %.2f | %.2f | %.2f | %.0f |\n", name.c_str(), duration(c).c_str(),
                    duration(w).c_str(), c / w, median(cold_ratio), median(warm_ratio), median(faults));
        std::fflush(stdout);
    }
    return 0;
}
