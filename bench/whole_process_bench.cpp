// SPDX-License-Identifier: MIT
// Whole-process figures of the command line in the three ways it is run:
// one conversion after the machine was left idle, conversions back to back
// in fresh processes (as find | xargs, a thumbnailer or a script runs it),
// and a batch in one process (convert -d DIR IN...). Each case is set
// beside cp of its output in the same run and, given a second build, beside
// that build, the commands taking turns run by run so that a drift of the
// machine's speed moves them all; ratios are the medians of each turn's.
// Then the warm translations in process (translate_bench, a few cases) of
// each build, taking turns too.
//
//   whole_process_bench [--runs N] [--idle SECONDS] [--kinds LIST] [--pin CPU]
//                       [NAME=]BIN [[NAME=]OTHER_BIN...]
//
// Each is a build's bin folder (riscos-sprite, the add-on and
// translate_bench side by side), named in the tables as NAME; ratios set
// the first against each of the others. The files lie in a folder of their
// own on the RAM disk (/dev/shm) where there is one, so that no disk is
// timed.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fresh_process.h"

namespace fs = std::filesystem;

namespace {

const char usage_text[] =
    "usage: whole_process_bench [--runs N] [--idle SECONDS] [--kinds idle,back,batch,warm] [--pin CPU]\n"
    "                           [NAME=]BIN [[NAME=]OTHER_BIN...]\n"
    "Times the command line of the build in BIN (and of the others, in turn) against cp of its\n"
    "output: after the machine was idle, back to back in fresh processes, and in batches in one\n"
    "process; then the warm translations in process (translate_bench, pinned to CPU with --pin).\n"
    "Ratios set the first build against each of the others.\n";

struct build {
    std::string name;
    fs::path bin;
};

// One command of a case: a build's conversion, or cp of its output.
struct command {
    std::string name;
    std::vector<std::string> argv;
};

// A case: what each build runs, what cp copies, and where both write.
struct bench_case {
    std::string name;
    std::function<std::vector<std::string>(const build&)> convert;
    fs::path out;        // a file, or a folder for a batch
    bool folder = false; // out is a folder made anew before each run
};

std::vector<std::string> split(const std::string& list, char at)
{
    std::vector<std::string> parts;
    std::stringstream in(list);
    for (std::string part; std::getline(in, part, at);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

std::string load_average()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one.empty() ? "?" : one + " " + five;
}

// Empties what a run writes, outside its time.
void clear_output(const bench_case& c)
{
    std::error_code ignored;
    fs::remove_all(c.out, ignored);
    if (c.folder) fs::create_directories(c.out);
}

// Set by an interrupt: the run ends after the command under way, and its
// files are removed.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void interrupt(int)
{
    interrupted = 1;
}

bool run_once(const command& cmd, const bench_case& c, process_cost* cost)
{
    clear_output(c);
    if (run_measured(cmd.argv, cost) && !interrupted) return true;
    if (interrupted) return false;
    std::fprintf(stderr, "whole_process_bench: %s failed on %s: %s\n", cmd.name.c_str(), c.name.c_str(),
                 cmd.argv[0].c_str());
    return false;
}

std::string ms(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds * 1e3);
    return text;
}

std::string ratio(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// "median [least-most]" in milliseconds.
std::string spread(const std::vector<double>& values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return ms(median(values)) + " [" + ms(*low) + "-" + ms(*high) + "]";
}

// The median of the turns' ratios of command `a` to command `b`.
double turn_ratio(const std::vector<std::vector<process_cost>>& runs, size_t a, size_t b)
{
    std::vector<double> ratios;
    for (size_t turn = 0; turn < runs[a].size(); ++turn)
        ratios.push_back(runs[a][turn].seconds / runs[b][turn].seconds);
    return median(ratios);
}

long median_faults(const std::vector<process_cost>& runs)
{
    std::vector<double> values;
    for (const process_cost& run : runs) values.push_back(double(run.faults));
    return long(median(values));
}

// Times every command of `c` `runs` times, taking turns; `before` is run
// before each timed run (an idle pause, or the same command untimed).
bool time_case(const bench_case& c, const std::vector<command>& commands, int runs,
               const std::function<bool(const command&)>& before,
               std::vector<std::vector<process_cost>>* costs)
{
    costs->assign(commands.size(), {});
    for (int turn = 0; turn < runs; ++turn)
        for (size_t i = 0; i < commands.size(); ++i) {
            if (!before(commands[i])) return false;
            process_cost cost;
            if (!run_once(commands[i], c, &cost)) return false;
            (*costs)[i].push_back(cost);
        }
    return true;
}

void print_header(const std::string& title, const std::vector<build>& builds)
{
    std::string head = "| " + title;
    std::string rule = "|---";
    for (const build& b : builds) {
        head += " | " + b.name;
        rule += "|---:";
    }
    head += " | `cp`";
    rule += "|---:";
    for (size_t i = 1; i < builds.size(); ++i) {
        head += " | " + builds[0].name + "/" + builds[i].name;
        rule += "|---:";
    }
    for (const build& b : builds) {
        head += " | " + b.name + "/`cp`";
        rule += "|---:";
    }
    for (const build& b : builds) {
        head += " | faults " + b.name;
        rule += "|---:";
    }
    std::printf("%s |\n%s|\n", head.c_str(), rule.c_str());
}

void print_row(const bench_case& c, const std::vector<build>& builds,
               const std::vector<std::vector<process_cost>>& costs)
{
    const size_t cp = builds.size();
    std::string row = "| " + c.name;
    for (size_t i = 0; i <= cp; ++i) {
        std::vector<double> seconds;
        for (const process_cost& run : costs[i]) seconds.push_back(run.seconds);
        row += " | " + spread(seconds);
    }
    for (size_t i = 1; i < builds.size(); ++i) row += " | " + ratio(turn_ratio(costs, 0, i));
    for (size_t i = 0; i < cp; ++i) row += " | " + ratio(turn_ratio(costs, i, cp));
    for (size_t i = 0; i < cp; ++i) row += " | " + std::to_string(median_faults(costs[i]));
    std::printf("%s |\n", row.c_str());
    std::fflush(stdout);
}

// One translate_bench run of `b`: each case's real time and ratio to memcpy.
struct warm_figure {
    std::vector<double> seconds, x_memcpy;
};

bool read_translate_bench(const fs::path& csv, std::vector<std::pair<std::string, warm_figure>>* figures)
{
    std::ifstream in(csv);
    std::string line;
    std::vector<std::string> columns;
    while (std::getline(in, line)) {
        if (line.rfind("name,", 0) == 0) {
            columns = split(line, ',');
            continue;
        }
        if (columns.empty() || line.empty() || line[0] != '"') continue;
        // Names hold no commas: the fields split plainly.
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
        double time = 0, x = 0;
        std::string unit;
        for (size_t i = 0; i < columns.size() && i < fields.size(); ++i) {
            if (columns[i] == "real_time") time = std::atof(fields[i].c_str());
            if (columns[i] == "time_unit") unit = fields[i];
            if (columns[i] == "\"x_memcpy\"") x = std::atof(fields[i].c_str());
        }
        const double scale = unit == "ns" ? 1e-9 : unit == "us" ? 1e-6 : unit == "ms" ? 1e-3 : 1;
        std::string name = fields[0].substr(1, fields[0].size() - 2);
        if (name.rfind("Translate/", 0) == 0) name = name.substr(10);
        if (const size_t tail = name.rfind("/real_time"); tail != std::string::npos) name.resize(tail);
        auto at =
            std::find_if(figures->begin(), figures->end(), [&](const auto& f) { return f.first == name; });
        if (at == figures->end()) at = figures->insert(figures->end(), {name, {}});
        at->second.seconds.push_back(time * scale);
        at->second.x_memcpy.push_back(x);
    }
    return !columns.empty();
}

std::string duration_of(const std::vector<double>& values)
{
    if (values.empty()) return "-";
    return duration(median(values));
}

// Warm translations in process, each build in turn, three turns.
void warm_figures(const std::vector<build>& builds, const fs::path& work, int pin)
{
    const char filter[] = "^Translate/(1bpp/CMAP8|4bpp_mask/RGBA32|8bpp_pal256/(CMAP8|RGB32)|16bpp/RGB16|"
                          "32bpp/RGB32|32bpp_mask/RGBA32|icon_64x64_4bpp_mask/RGBA32)/";
    cpu_set_t all;
    CPU_ZERO(&all);
    const bool pinned = pin >= 0 && ::sched_getaffinity(0, sizeof all, &all) == 0;
    if (pinned) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(size_t(pin), &one);
        ::sched_setaffinity(0, sizeof one, &one);
    }
    std::vector<std::vector<std::pair<std::string, warm_figure>>> figures(builds.size());
    for (int turn = 0; turn < 3; ++turn)
        for (size_t i = 0; i < builds.size() && !interrupted; ++i) {
            const fs::path program = builds[i].bin / "translate_bench";
            if (!fs::exists(program)) continue;
            const fs::path csv = work / ("warm-" + std::to_string(i) + ".csv");
            process_cost ignored;
            if (!run_measured({program.string(), std::string("--benchmark_filter=") + filter,
                               "--benchmark_min_time=0.3", "--benchmark_out=" + csv.string(),
                               "--benchmark_out_format=csv"},
                              &ignored) ||
                !read_translate_bench(csv, &figures[i]))
                std::fprintf(stderr, "whole_process_bench: %s gave no figures\n", program.c_str());
        }
    if (pinned) ::sched_setaffinity(0, sizeof all, &all);

    std::printf("\n| warm, in process (translate_bench%s)", pinned ? ", one core" : "");
    std::string rule = "|---";
    for (const build& b : builds) {
        std::printf(" | %s", b.name.c_str());
        rule += "|---:";
    }
    for (size_t i = 1; i < builds.size(); ++i) {
        std::printf(" | %s/%s", builds[0].name.c_str(), builds[i].name.c_str());
        rule += "|---:";
    }
    for (const build& b : builds) {
        std::printf(" | x memcpy %s", b.name.c_str());
        rule += "|---:";
    }
    std::printf(" |\n%s|\n", rule.c_str());
    for (const auto& [name, first] : figures[0]) {
        std::printf("| %s", name.c_str());
        std::vector<const warm_figure*> row;
        for (const auto& build_figures : figures) {
            auto at = std::find_if(build_figures.begin(), build_figures.end(),
                                   [&](const auto& f) { return f.first == name; });
            row.push_back(at == build_figures.end() ? nullptr : &at->second);
        }
        for (const warm_figure* f : row) std::printf(" | %s", f ? duration_of(f->seconds).c_str() : "-");
        for (size_t i = 1; i < row.size(); ++i)
            std::printf(" | %s", row[0] && row[i]
                                     ? ratio(median(row[0]->seconds) / median(row[i]->seconds)).c_str()
                                     : "-");
        for (const warm_figure* f : row) std::printf(" | %s", f ? ratio(median(f->x_memcpy)).c_str() : "-");
        std::printf(" |\n");
    }
}

int usage()
{
    std::fputs(usage_text, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    double idle = 3;
    int pin = -1;
    std::vector<std::string> kinds = {"idle", "back", "batch", "warm"};
    std::vector<std::string> bins;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (const run_option got = read_run_option(argc, argv, &i, &runs, &idle); got != run_option::none) {
            if (got == run_option::bad) return usage();
        } else if (arg == "--kinds" && i + 1 < argc) {
            kinds = split(argv[++i], ',');
        } else if (arg == "--pin" && i + 1 < argc) {
            pin = std::atoi(argv[++i]);
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            return 0;
        } else if (arg[0] == '-') {
            return usage();
        } else {
            bins.push_back(arg);
        }
    }
    if (bins.empty()) return usage();
    // The first is this build, set against each of the others: "this",
    // then "base" where there is one other, else "other 1", "other 2"...,
    // unless named as NAME=BIN.
    std::vector<build> builds;
    for (size_t i = 0; i < bins.size(); ++i) {
        std::string name = i == 0 ? "this" : bins.size() == 2 ? "base" : "other " + std::to_string(i);
        std::string path = bins[i];
        if (const size_t equals = path.find('='); equals != std::string::npos && equals > 0) {
            name = path.substr(0, equals);
            path.erase(0, equals + 1);
        }
        fs::path bin = fs::absolute(path).lexically_normal();
        if (bin.filename().empty()) bin = bin.parent_path();
        builds.push_back({name, bin});
    }
    const auto wants = [&](const char* kind) {
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    };

    // The RAM disk where there is one.
    std::error_code error;
    const fs::path shm = "/dev/shm";
    std::string pattern =
        ((fs::is_directory(shm, error) && ::access("/dev/shm", W_OK) == 0) ? shm
                                                                           : fs::temp_directory_path()) /
        "whole_process_bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("whole_process_bench: mkdtemp");
        return 1;
    }
    const fs::path work = pattern;
    struct remover {
        fs::path path;
        ~remover()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } remove_work{work};
    struct sigaction on_interrupt = {};
    on_interrupt.sa_handler = interrupt;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &on_interrupt, nullptr);
    // Settings of the run's own: the user's saved colour space is not read.
    ::setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    fs::create_directories(work / "config");
    fs::create_directories(work / "in" / "icons");
    fs::create_directories(work / "in" / "batch");

    const std::string maker = (builds[0].bin / "make_bench_sprites").string();
    const fs::path large8 = work / "in" / "large8.spr", large32 = work / "in" / "large32.spr";
    std::string ignored;
    if (!run_capturing({maker, "large", large8.string()}, &ignored) ||
        !run_capturing({maker, "large32", large32.string()}, &ignored) ||
        (wants("batch") &&
         !run_capturing({maker, "icons", (work / "in" / "icons").string(), "10000"}, &ignored))) {
        std::fprintf(stderr, "whole_process_bench: %s failed\n", maker.c_str());
        return 1;
    }
    // A batch of large sprites: four of each depth, in turn, as links.
    std::vector<std::string> large_batch;
    for (int n = 0; n < 4; ++n)
        for (const auto& [from, stem] : {std::pair{large8, "large8-"}, std::pair{large32, "large32-"}}) {
            const fs::path link = work / "in" / "batch" / (stem + std::to_string(n) + ".spr");
            fs::create_hard_link(from, link);
            large_batch.push_back(link.string());
        }
    std::vector<std::string> icons;
    for (const auto& entry : fs::directory_iterator(work / "in" / "icons"))
        icons.push_back(entry.path().string());
    std::sort(icons.begin(), icons.end());

    const fs::path out = work / "out";
    const auto cli = [](const build& b) { return (b.bin / "riscos-sprite").string(); };
    const auto single = [&](const char* name, const fs::path& in, bool raw) {
        const fs::path to = out / (raw ? "out.bits" : "out.png");
        return bench_case{name,
                          [=](const build& b) {
                              std::vector<std::string> args = {cli(b), "convert"};
                              if (raw) args.insert(args.end(), {"--space", "rgb32"});
                              args.insert(args.end(), {in.string(), to.string()});
                              return args;
                          },
                          to};
    };
    const auto batch = [&](const char* name, const std::vector<std::string>& inputs, bool raw) {
        return bench_case{name,
                          [=](const build& b) {
                              std::vector<std::string> args = {cli(b), "convert"};
                              if (raw) args.insert(args.end(), {"--space", "rgb32", "--format", "bits"});
                              args.insert(args.end(), {"-d", (out / "dir").string()});
                              args.insert(args.end(), inputs.begin(), inputs.end());
                              return args;
                          },
                          out / "dir", true};
    };
    const std::vector<bench_case> singles = {
        single("4096x4096 8-bit, `--space rgb32`, raw stream", large8, true),
        single("4096x4096 32-bit, `--space rgb32`, raw stream", large32, true),
        single("4096x4096 8-bit to PNG", large8, false),
        single("4096x4096 32-bit to PNG", large32, false),
    };
    std::vector<bench_case> batches = {
        batch("4 + 4 large sprites, `--space rgb32`, raw streams", large_batch, true),
        batch("4 + 4 large sprites to PNG", large_batch, false),
    };
    if (wants("batch")) batches.push_back(batch("10,000 icons 34x17 4-bit to PNG", icons, false));

    // The commands of a case: each build, then cp of the first build's
    // output, made once beforehand.
    const auto commands_of = [&](const bench_case& c, std::vector<command>* commands) {
        commands->clear();
        for (const build& b : builds) commands->push_back({b.name, c.convert(b)});
        const fs::path copy_from = work / "copied";
        std::error_code ignored_error;
        fs::remove_all(copy_from, ignored_error);
        fs::create_directories(out);
        process_cost cost;
        if (!run_once(commands->front(), c, &cost)) return false;
        fs::rename(c.out, copy_from);
        commands->push_back(
            {"cp", c.folder ? std::vector<std::string>{"cp", "-r", copy_from.string(), c.out.string()}
                            : std::vector<std::string>{"cp", copy_from.string(), c.out.string()}});
        return true;
    };
    // After the same command, as when it is run again and again: the
    // machine left idle first, so that what the other commands left (pages
    // just freed, say) has gone, then the command once untimed.
    const auto after_itself = [&](const bench_case& c) {
        return [&c, idle](const command& cmd) {
            idle_for(idle);
            process_cost cost;
            return run_once(cmd, c, &cost);
        };
    };

    std::printf(
        "%ld cores, load average %s at the start; medians of %d runs [least-most], ms; ratios are the "
        "medians of the turns' ratios\n",
        ::sysconf(_SC_NPROCESSORS_ONLN), load_average().c_str(), runs);
    std::vector<command> commands;
    std::vector<std::vector<process_cost>> costs;
    if (wants("idle")) {
        std::printf("\n");
        char title[64];
        std::snprintf(title, sizeof title, "one conversion after %.1f s idle", idle);
        print_header(title, builds);
        for (const bench_case& c : singles) {
            if (!commands_of(c, &commands)) return 1;
            if (!time_case(
                    c, commands, runs,
                    [&](const command&) {
                        idle_for(idle);
                        return true;
                    },
                    &costs))
                return 1;
            print_row(c, builds, costs);
        }
    }
    // Each case timed after the same command, as a table of its own.
    const auto after_themselves = [&](const char* title, const std::vector<bench_case>& cases) {
        std::printf("\n");
        print_header(title, builds);
        for (const bench_case& c : cases) {
            if (!commands_of(c, &commands) || !time_case(c, commands, runs, after_itself(c), &costs))
                return false;
            print_row(c, builds, costs);
        }
        return true;
    };
    if (wants("back") && !after_themselves("back to back, fresh processes, after itself", singles)) return 1;
    if (wants("batch") && !after_themselves("a batch in one process, after itself", batches)) return 1;
    if (wants("warm")) warm_figures(builds, work, pin);
    std::printf("\nload average %s at the end\n", load_average().c_str());
    return 0;
}
