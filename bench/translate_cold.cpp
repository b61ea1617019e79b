// SPDX-License-Identifier: MIT
// The first translation of a fresh process beside the ones after it. Most
// hosts translate once a process, or once in a while: the command line, a
// thumbnailer, a window opening an image. Each case runs in processes of
// its own, started after the machine has been left idle for a moment, and
// the first call's time is reported beside the median of the calls that
// follow it in the same process, both against a memcpy of the same bytes,
// with the time the add-on took to load.
//
// --sequence runs instead a fixed sequence of mixed translations (sizes,
// depths, masks, colour spaces) three times over in each fresh process, as
// a window or a batch meets them, and reports each step of the first pass
// beside the same step in the passes after it.
//
//   translate_cold [--runs N] [--idle SECONDS] [--all | --sequence] [CASE...]
//
// A CASE is named as in translate_bench without its "Translate/", such as
// 32bpp/RGB32 or icon_64x64_4bpp_mask/RGBA32.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <GraphicsDefs.h>

#include "bench_measure.h"
#include "bench_sprites.h"
#include "fresh_process.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

struct cold_case {
    std::string name;
    const depth_case* depth;
    bool masked;
    int32 space;
    uint32_t width, height;
};

std::vector<cold_case> all_cases()
{
    std::vector<cold_case> cases;
    for (const space_case& space : bench_spaces)
        for (const depth_case& d : bench_depths)
            for (bool masked : {false, true})
                cases.push_back({std::string(d.name) + (masked ? "_mask/" : "/") + space.name, &d, masked,
                                 space.value, bench_side, bench_side});
    cases.push_back({"icon_64x64_4bpp_mask/RGBA32", &bench_depths[1], true, B_RGBA32, 64, 64});
    return cases;
}

// Without names, one case of each kind of walk the hosts meet most.
const char* const default_cases[] = {
    "1bpp/CMAP8",  "4bpp_mask/RGBA32", "8bpp_pal256/CMAP8", "8bpp_pal256/RGBA32",
    "16bpp/RGB16", "32bpp/RGB32",      "32bpp_mask/RGBA32", "icon_64x64_4bpp_mask/RGBA32",
};

const depth_case& depth_named(const char* name)
{
    for (const depth_case& d : bench_depths)
        if (std::strcmp(d.name, name) == 0) return d;
    std::fprintf(stderr, "translate_cold: no depth %s\n", name);
    std::exit(1);
}

// The mixed sequence: what a window showing a folder of sprites, or a
// batch converting one, meets in turn. Each size comes once a pass, so a
// buffer it leaves behind is of use to another size only.
std::vector<cold_case> sequence_steps()
{
    return {
        {"4096 x 4096 32bpp to RGB32", &depth_named("32bpp"), false, B_RGB32, 4096, 4096},
        {"64 x 64 4bpp_mask to RGBA32", &depth_named("4bpp"), true, B_RGBA32, 64, 64},
        {"2048 x 2048 8bpp_pal256 to CMAP8", &depth_named("8bpp_pal256"), false, B_CMAP8, 2048, 2048},
        {"4096 x 4096 4bpp_mask to RGBA32", &depth_named("4bpp"), true, B_RGBA32, 4096, 4096},
        {"1920 x 1080 16bpp to RGB16", &depth_named("16bpp"), false, B_RGB16, 1920, 1080},
        {"3000 x 2000 32bpp_mask to RGBA32", &depth_named("32bpp"), true, B_RGBA32, 3000, 2000},
        {"640 x 480 8bpp_nopal_mask to RGB15", &depth_named("8bpp_nopal"), true, B_RGB15, 640, 480},
        {"4096 x 4096 1bpp to CMAP8", &depth_named("1bpp"), false, B_CMAP8, 4096, 4096},
        {"4096 x 4096 8bpp_pal256 to RGBA32", &depth_named("8bpp_pal256"), false, B_RGBA32, 4096, 4096},
    };
}

constexpr int sequence_passes = 3;

// One translation as a fresh process saw it.
struct call_figures {
    double seconds = 0;
    double faults = 0;
    double limit = 0; // seconds of a memcpy of the bytes read and written
};

// What one fresh process measured of one case.
struct cold_run {
    double load = 0; // seconds to load the add-on
    call_figures cold, warm;
};

// In the fresh process: the add-on loaded, the first translation, then the
// ones after it.
int run_case(const cold_case& c)
{
    const bytes sprite = make_bench_sprite(*c.depth, c.masked, c.width, c.height);
    const uint64_t pixels = uint64_t(c.width) * c.height;
    std::vector<unsigned char> out = bench_destination(pixels, c.width);
    SpaceAddOn addon;
    const auto load_start = clock_type::now();
    const AddOn& translator = addon.For(c.space);
    cold_run r;
    r.load = seconds_since(load_start);
    size_t written = 0;
    long faults = minor_faults();
    r.cold.seconds = timed_translation(translator, sprite, &out, &written);
    r.cold.faults = double(minor_faults() - faults);
    if (r.cold.seconds < 0) return 1;
    std::vector<double> warm;
    double total = 0;
    faults = minor_faults();
    while (warm.size() < 5 || (total < 0.3 && warm.size() < 10000)) {
        const double call = timed_translation(translator, sprite, &out, &written);
        if (call < 0) return 1;
        warm.push_back(call);
        total += call;
    }
    r.warm.faults = double(minor_faults() - faults) / double(warm.size());
    std::nth_element(warm.begin(), warm.begin() + long(warm.size() / 2), warm.end());
    r.warm.seconds = warm[warm.size() / 2];
    r.cold.limit = r.warm.limit = memcpy_seconds(sprite.size() + written);
    std::printf("%.9g %.9g %.9g %.9g %.9g %.9g\n", r.load, r.cold.seconds, r.warm.seconds, r.cold.faults,
                r.warm.faults, r.cold.limit);
    return 0;
}

// In the fresh process: the sequence, pass after pass; a line a call.
int run_sequence()
{
    const std::vector<cold_case> steps = sequence_steps();
    std::vector<bytes> sprites;
    uint64_t most_pixels = 0;
    uint32_t widest = 0;
    for (const cold_case& s : steps) {
        sprites.push_back(make_bench_sprite(*s.depth, s.masked, s.width, s.height));
        most_pixels = std::max(most_pixels, uint64_t(s.width) * s.height);
        widest = std::max(widest, s.width);
    }
    // One destination for every call, as a host with one image buffer.
    std::vector<unsigned char> out = bench_destination(most_pixels, widest);
    SpaceAddOn addon;
    std::vector<size_t> written(steps.size());
    std::vector<call_figures> calls;
    for (int pass = 0; pass < sequence_passes; ++pass)
        for (size_t i = 0; i < steps.size(); ++i) {
            // A change of colour space reloads the add-on, untimed.
            const AddOn& translator = addon.For(steps[i].space);
            call_figures f;
            const long faults = minor_faults();
            f.seconds = timed_translation(translator, sprites[i], &out, &written[i]);
            f.faults = double(minor_faults() - faults);
            if (f.seconds < 0) return 1;
            calls.push_back(f);
        }
    for (size_t i = 0; i < calls.size(); ++i) {
        const size_t step = i % steps.size();
        std::printf("%.9g %.9g %.9g\n", calls[i].seconds, calls[i].faults,
                    memcpy_seconds(sprites[step].size() + written[step]));
    }
    return 0;
}

int report_cases(const std::vector<std::string>& names, int runs, double idle)
{
    std::printf("First translation of a fresh process (cold) and the ones after it (warm), medians of %d "
                "processes (the best in brackets), %.0f s idle before each:\n\n",
                runs, idle);
    std::printf("| case | load | cold | warm | cold / warm | cold x memcpy | warm x memcpy | faults, "
                "first call |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const std::string& name : names) {
        std::vector<double> load, cold, warm, cold_ratio, warm_ratio, faults;
        for (int run = 0; run < runs; ++run) {
            idle_for(idle);
            const std::vector<double> r = run_fresh({"--child", name});
            if (r.size() != 6) {
                std::fprintf(stderr, "translate_cold: %s failed\n", name.c_str());
                return 1;
            }
            load.push_back(r[0]);
            cold.push_back(r[1]);
            warm.push_back(r[2]);
            faults.push_back(r[3]);
            cold_ratio.push_back(r[1] / r[5]);
            warm_ratio.push_back(r[2] / r[5]);
        }
        const double c = median(cold), w = median(warm);
        std::printf("| %s | %s | %s (%s) | %s (%s) | %.2f | %.2f | %.2f | %.0f |\n", name.c_str(),
                    duration(median(load)).c_str(), duration(c).c_str(), duration(least(cold)).c_str(),
                    duration(w).c_str(), duration(least(warm)).c_str(), c / w, median(cold_ratio),
                    median(warm_ratio), median(faults));
        std::fflush(stdout);
    }
    return 0;
}

int report_sequence(int runs, double idle)
{
    const std::vector<cold_case> steps = sequence_steps();
    const size_t calls = steps.size() * sequence_passes;
    // [call] -> one value a run
    std::vector<std::vector<double>> seconds(calls), faults(calls), ratio(calls);
    for (int run = 0; run < runs; ++run) {
        idle_for(idle);
        const std::vector<double> r = run_fresh({"--sequence-child"});
        if (r.size() != calls * 3) {
            std::fprintf(stderr, "translate_cold: the sequence failed\n");
            return 1;
        }
        for (size_t i = 0; i < calls; ++i) {
            seconds[i].push_back(r[3 * i]);
            faults[i].push_back(r[3 * i + 1]);
            ratio[i].push_back(r[3 * i] / r[3 * i + 2]);
        }
    }
    std::printf("A sequence of mixed translations, %d passes in one fresh process, medians of %d "
                "processes, %.0f s idle before each:\n\n",
                sequence_passes, runs, idle);
    std::printf("| step | first pass | x memcpy | faults | later passes | x memcpy | faults |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    // The whole pass, run by run, for the best beside the median.
    std::vector<double> first_passes(size_t(runs), 0), later_passes(size_t(runs), 0);
    for (size_t i = 0; i < steps.size(); ++i)
        for (int run = 0; run < runs; ++run) {
            first_passes[size_t(run)] += seconds[i][size_t(run)];
            for (int pass = 1; pass < sequence_passes; ++pass)
                later_passes[size_t(run)] +=
                    seconds[size_t(pass) * steps.size() + i][size_t(run)] / (sequence_passes - 1);
        }
    for (size_t i = 0; i < steps.size(); ++i) {
        std::vector<double> later_seconds, later_faults, later_ratio;
        for (int pass = 1; pass < sequence_passes; ++pass) {
            const size_t call = size_t(pass) * steps.size() + i;
            later_seconds.insert(later_seconds.end(), seconds[call].begin(), seconds[call].end());
            later_faults.insert(later_faults.end(), faults[call].begin(), faults[call].end());
            later_ratio.insert(later_ratio.end(), ratio[call].begin(), ratio[call].end());
        }
        const double first = median(seconds[i]), later = median(later_seconds);
        std::printf("| %s | %s | %.2f | %.0f | %s | %.2f | %.0f |\n", steps[i].name.c_str(),
                    duration(first).c_str(), median(ratio[i]), median(faults[i]), duration(later).c_str(),
                    median(later_ratio), median(later_faults));
    }
    std::printf("| the whole pass (the best) | %s (%s) | | | %s (%s) | | |\n",
                duration(median(first_passes)).c_str(), duration(least(first_passes)).c_str(),
                duration(median(later_passes)).c_str(), duration(least(later_passes)).c_str());
    return 0;
}

const char usage_text[] =
    "usage: translate_cold [--runs N] [--idle SECONDS] [--all | --sequence] [CASE...]\n";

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
        return c == nullptr ? 2 : run_case(*c);
    }
    if (argc == 2 && std::strcmp(argv[1], "--sequence-child") == 0) return run_sequence();

    int runs = 3;
    // Long enough for this machine to have taken back what the process
    // before freed, as it would have before a command run on its own.
    double idle = 3;
    bool sequence = false;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (const run_option got = read_run_option(argc, argv, &i, &runs, &idle); got != run_option::none) {
            if (got == run_option::bad) return usage();
        } else if (arg == "--help") {
            std::fputs(usage_text, stdout);
            return 0;
        } else if (arg == "--sequence") {
            sequence = true;
        } else if (arg == "--all") {
            for (const cold_case& c : cases) names.push_back(c.name);
        } else if (find(arg) != nullptr) {
            names.push_back(arg);
        } else {
            std::fprintf(stderr, "translate_cold: no case %s\n", arg.c_str());
            return usage();
        }
    }
    if (sequence && !names.empty()) return usage();
    if (sequence) return report_sequence(runs, idle);
    if (names.empty()) names.assign(std::begin(default_cases), std::end(default_cases));
    return report_cases(names, runs, idle);
}
