// SPDX-License-Identifier: MIT
// Translation speed through the exported Translate, as the host calls it,
// against the memory limit: a memcpy of the bytes read plus the bytes
// written, timed in the same run.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include <DataIO.h>
#include <GraphicsDefs.h>

#include "bench_measure.h"
#include "bench_sprites.h"

namespace {

constexpr uint32_t side = bench_side;

SpaceAddOn& the_addon()
{
    static SpaceAddOn a;
    return a;
}

void translate_case(benchmark::State& state, const bytes& sprite, int32 space, uint64_t pixels)
{
    const AddOn& translator = the_addon().For(space);
    std::vector<unsigned char> out = bench_destination(pixels, side);
    size_t written = 0;
    // One call untimed first: these figures are of warm translations, the
    // first of a process being translate_cold's, and a case that took one
    // iteration would otherwise report it.
    if (timed_translation(translator, sprite, &out, &written) < 0) {
        state.SkipWithError("Translate failed");
        return;
    }
    double seconds = 0;
    // Repeated translations should take no page faults, their buffers
    // coming back from the areas of the call before.
    const long faults_before = minor_faults();
    for (auto _ : state) {
        const double call = timed_translation(translator, sprite, &out, &written);
        if (call < 0) {
            state.SkipWithError("Translate failed");
            return;
        }
        seconds += call;
    }
    const double per_call = seconds / double(state.iterations());
    state.counters["faults"] = double(minor_faults() - faults_before) / double(state.iterations());
    // Measured anew right after every case, so that a machine whose speed
    // drifts during the run does not skew the ratios.
    const double limit = memcpy_seconds(sprite.size() + written);
    state.counters["Mpx/s"] = double(pixels) / per_call / 1e6;
    state.counters["x_memcpy"] = per_call / limit;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sprite.size() + written));
}

void register_cases()
{
    // Grouped by colour space so that the add-on is reloaded only when the
    // space changes.
    static std::vector<bytes> sprites;
    sprites.reserve(2 * std::size(bench_depths));
    std::vector<std::pair<const depth_case*, bool>> kinds;
    for (const depth_case& d : bench_depths)
        for (bool masked : {false, true}) {
            sprites.push_back(make_bench_sprite(d, masked));
            kinds.push_back({&d, masked});
        }
    for (const space_case& space : bench_spaces) {
        for (size_t i = 0; i < kinds.size(); ++i) {
            const std::string name = std::string("Translate/") + kinds[i].first->name +
                                     (kinds[i].second ? "_mask/" : "/") + space.name;
            const bytes* sprite = &sprites[i];
            const int32 value = space.value;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [sprite, value](benchmark::State& s) {
                                             translate_case(s, *sprite, value, uint64_t(side) * side);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }

    static const bytes icon = make_bench_sprite(bench_depths[1], true, 64, 64);
    benchmark::RegisterBenchmark("Translate/icon_64x64_4bpp_mask/RGBA32",
                                 [](benchmark::State& s) { translate_case(s, icon, B_RGBA32, 64 * 64); })
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();

    // Identify on a large sprite reads its header and nothing else.
    benchmark::RegisterBenchmark("Identify/8bpp_pal256_4096x4096", [](benchmark::State& s) {
        const AddOn& translator = the_addon().For(B_CMAP8);
        const bytes& sprite = sprites[4];
        for (auto _ : s) {
            BMemoryIO in(sprite.data(), sprite.size());
            translator_info info;
            if (translator.identify(&in, nullptr, nullptr, &info, 0) != B_OK)
                s.SkipWithError("Identify failed");
            benchmark::DoNotOptimize(info);
        }
    })->Unit(benchmark::kNanosecond);
}

// The console output, and beside it each case's ratio and pixel rate (the
// median when runs are repeated), for the table printed at the end.
class TableReporter : public benchmark::ConsoleReporter {
  public:
    TableReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred) continue;
            const bool repeated = run.repetitions > 1;
            if (repeated != (run.run_type == Run::RT_Aggregate)) continue;
            if (repeated && run.aggregate_name != "median") continue;
            const auto ratio = run.counters.find("x_memcpy"), rate = run.counters.find("Mpx/s");
            if (ratio == run.counters.end() || rate == run.counters.end()) continue;
            results[run.run_name.function_name] = {ratio->second.value, rate->second.value};
        }
    }
    std::map<std::string, std::pair<double, double>> results;
};

void print_table(const TableReporter& reporter)
{
    if (reporter.results.empty()) return;
    std::printf("\nTime over memcpy of the same bytes (million pixels a second):\n\n| 4096 x 4096 sprite |");
    for (const space_case& space : bench_spaces) std::printf(" %s |", space.name);
    std::printf("\n|---|");
    for (size_t i = 0; i < std::size(bench_spaces); ++i) std::printf("---:|");
    std::printf("\n");
    double worst = 0;
    for (const depth_case& d : bench_depths)
        for (bool masked : {false, true}) {
            const std::string depth = std::string(d.name) + (masked ? "_mask" : "");
            std::string line = "| " + depth + " |";
            bool any = false;
            for (const space_case& space : bench_spaces) {
                const auto it = reporter.results.find("Translate/" + depth + "/" + space.name);
                char cell[48] = " - |";
                if (it != reporter.results.end()) {
                    std::snprintf(cell, sizeof cell, " %.2f (%.0f) |", it->second.first, it->second.second);
                    worst = std::max(worst, it->second.first);
                    any = true;
                }
                line += cell;
            }
            if (any) std::printf("%s\n", line.c_str());
        }
    std::printf("\nWorst ratio: %.2f\n", worst);
}

} // namespace

int main(int argc, char** argv)
{
    register_cases();
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_table(reporter);
    benchmark::Shutdown();
    return 0;
}
