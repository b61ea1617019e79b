// SPDX-License-Identifier: MIT
// Translation speed through the exported Translate, as the host calls it,
// against the memory limit: a memcpy of the bytes read plus the bytes
// written, timed in the same run.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include <DataIO.h>
#include <GraphicsDefs.h>
#include <TranslatorFormats.h>

#include "addon.h"
#include "sprite_builder.h"

namespace {

constexpr uint32_t side = 4096;

struct depth_case {
    const char* name;
    uint32_t bpp;
    uint32_t mode;
    bool palette;
};

const depth_case depths[] = {
    {"1bpp", 1, 0, false},        {"4bpp", 4, 27, false},         {"8bpp_pal256", 8, 28, true},
    {"8bpp_nopal", 8, 28, false}, {"16bpp", 16, 5u << 27, false}, {"32bpp", 32, 6u << 27, false},
};

const struct {
    const char* name;
    int32 value;
} spaces[] = {{"CMAP8", B_CMAP8}, {"RGB15", B_RGB15}, {"RGBA15", B_RGBA15},
              {"RGB16", B_RGB16}, {"RGB32", B_RGB32}, {"RGBA32", B_RGBA32}};

bytes make_sprite(const depth_case& d, bool masked, uint32_t width = side, uint32_t height = side)
{
    sprite_recipe s;
    s.mode = d.mode;
    const uint32_t words_per_row = width * d.bpp / 32;
    s.width_words = words_per_row - 1;
    s.height_lines = height - 1;
    std::mt19937 random(42);
    if (d.palette)
        for (int i = 0; i < 256; ++i)
            palette_entry(&s.palette, uint8_t(uint32_t(random())), uint8_t(uint32_t(random())),
                          uint8_t(uint32_t(random())));
    s.image.resize(size_t(words_per_row) * height);
    for (uint32_t& w : s.image) w = uint32_t(random());
    if (masked) {
        // Like the masks of real sprites: shapes, here a disc in every
        // 64 x 64 tile, opaque inside and transparent outside.
        const uint32_t pixels_per_word = 32 / d.bpp,
                       pixel_bits = d.bpp == 32 ? 0xFFFFFFFFu : (1u << d.bpp) - 1;
        s.mask.resize(s.image.size());
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t wx = 0; wx < words_per_row; ++wx) {
                uint32_t w = 0;
                for (uint32_t i = 0; i < pixels_per_word; ++i) {
                    const int dx = int((wx * pixels_per_word + i) % 64) - 32, dy = int(y % 64) - 32;
                    if (dx * dx + dy * dy < 30 * 30) w |= pixel_bits << (i * d.bpp);
                }
                s.mask[size_t(y) * words_per_row + wx] = w;
            }
    }
    return build_sprite(s);
}

// The add-on, loaded with a given saved colour space.
class LoadedAddOn {
  public:
    const AddOn& For(int32 space)
    {
        if (fSpace != space || !fAddon.Loaded()) {
            fAddon.Unload();
            const std::string text = "color_space = " + std::to_string(space) + "\n";
            write_file(fDir + "/Mirvane_Settings", bytes(text.begin(), text.end()));
            ::setenv("XDG_CONFIG_HOME", fDir.c_str(), 1);
            std::string error;
            if (!load_addon(MIRVANE_ADDON_PATH, &fAddon, &error)) {
                std::fprintf(stderr, "cannot load the add-on: %s\n", error.c_str());
                std::exit(1);
            }
            fSpace = space;
        }
        return fAddon;
    }
    LoadedAddOn()
    {
        char dir[] = "/tmp/mirvane-bench-XXXXXX";
        fDir = ::mkdtemp(dir);
    }
    ~LoadedAddOn()
    {
        fAddon.Unload();
        ::unlink((fDir + "/Mirvane_Settings").c_str());
        ::rmdir(fDir.c_str());
    }

  private:
    AddOn fAddon;
    int32 fSpace = -1;
    std::string fDir;
};

LoadedAddOn& the_addon()
{
    static LoadedAddOn a;
    return a;
}

// Seconds for one memcpy of `size` bytes, best of several. Measured anew
// right after every case, so that a machine whose speed drifts during the
// run does not skew the ratios.
double memcpy_seconds(size_t size)
{
    static size_t buffer_size = 0;
    static std::unique_ptr<char[]> from, to;
    if (buffer_size < size) {
        from.reset(new char[size]);
        to.reset(new char[size]);
        std::memset(from.get(), 1, size);
        std::memset(to.get(), 2, size);
        buffer_size = size;
    }
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.get(), from.get(), size);
        benchmark::DoNotOptimize(to.get());
        benchmark::ClobberMemory();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Page faults of the process so far: repeated translations should take
// none, their buffers coming back from the areas of the call before.
long minor_faults()
{
    rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

const translator_info sprite_info = {0x53505249, 0, B_TRANSLATOR_BITMAP, 0.9f, 0.8f, "", ""};

void translate_case(benchmark::State& state, const bytes& sprite, int32 space, uint64_t pixels)
{
    const AddOn& translator = the_addon().For(space);
    std::vector<unsigned char> out(32 + size_t(pixels + side * 4) * 4);
    std::memset(out.data(), 0, out.size());
    size_t written = 0;
    double seconds = 0;
    const long faults_before = minor_faults();
    for (auto _ : state) {
        BMemoryIO in(sprite.data(), sprite.size());
        BMemoryIO dest(out.data(), out.size());
        const auto start = std::chrono::steady_clock::now();
        const status_t status = translator.translate(&in, &sprite_info, nullptr, B_TRANSLATOR_BITMAP, &dest);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != B_OK) {
            state.SkipWithError("Translate failed");
            return;
        }
        written = size_t(dest.Position());
    }
    const double per_call = seconds / double(state.iterations());
    state.counters["faults"] = double(minor_faults() - faults_before) / double(state.iterations());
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
    sprites.reserve(2 * std::size(depths));
    std::vector<std::pair<const depth_case*, bool>> kinds;
    for (const depth_case& d : depths)
        for (bool masked : {false, true}) {
            sprites.push_back(make_sprite(d, masked));
            kinds.push_back({&d, masked});
        }
    for (const auto& space : spaces) {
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

    static const bytes icon = make_sprite(depths[1], true, 64, 64);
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
    for (const auto& space : spaces) std::printf(" %s |", space.name);
    std::printf("\n|---|");
    for (size_t i = 0; i < std::size(spaces); ++i) std::printf("---:|");
    std::printf("\n");
    double worst = 0;
    for (const depth_case& d : depths)
        for (bool masked : {false, true}) {
            const std::string depth = std::string(d.name) + (masked ? "_mask" : "");
            std::string line = "| " + depth + " |";
            bool any = false;
            for (const auto& space : spaces) {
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
