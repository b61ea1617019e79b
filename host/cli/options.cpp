// SPDX-License-Identifier: MIT
#include "options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command_line.h"
#include "file_commands.h"
#include "settings_override.h"
#include "spaces.h"

namespace {

// The usage text is in two fixed halves because the --space entry between them is built at run
// time from space_choices(). Its columns are spaced by hand to match what option_help produces.
const char usage_head[] =
    "Usage: riscos-sprite [--addon PATH] COMMAND ...\n"
    "\n"
    "Converts RISC OS sprite files through the Mirvane translator add-on.\n"
    "\n"
    "Commands:\n"
    "  identify [--all] FILE...       say what each sprite file holds; with --all,\n"
    "                                 every sprite of it, one line each\n"
    "  convert [--space SPACE] IN OUT convert the first sprite of IN; OUT ending in\n"
    "                                 .png is a PNG image, '-' is standard output,\n"
    "                                 anything else the raw bitmap stream\n"
    "  convert [--space SPACE] [--format png|bits] [-j N] [--all] -d DIR IN...\n"
    "                                 convert many files into DIR (default: png);\n"
    "                                 with --all, every sprite of each file, as\n"
    "                                 DIR/BASE-INDEX-NAME.png\n"
    "  thumbnail [-s SIZE] IN OUT.png write the first sprite of IN scaled to fit\n"
    "                                 SIZE x SIZE (default 128) as a PNG image\n"
    "  settings                       print the saved output colour space\n"
    "  settings set SPACE             save a new output colour space\n"
    "\n"
    "Options:\n"
    "  --addon PATH   load this add-on instead of the one installed beside riscos-sprite\n";
const char usage_tail[] = "  -j N           convert on N threads (default: one per core)\n"
                          "  --max-memory MIB  refuse sprites whose conversion, or pictures whose making\n"
                          "                 (create, add), would need more memory (default: no limit;\n"
                          "                 for thumbnail, 512)\n"
                          "  --help         show this help\n"
                          "  --version      show the version\n"
                          "\n"
                          "Exit status: 0 success, 1 some input could not be converted or identified,\n"
                          "2 usage error, 3 some output could not be written.\n";

// An option and what it does, the words wrapped under their column.
std::string option_help(const char* option, const std::string& text)
{
    // Lines hold at most 79 characters unless a single word is longer, and the descriptions start
    // after 17.
    constexpr size_t width = 79, column = 17;
    std::string out = std::string("  ") + option;
    // Pads the option to the column, or by one space if it already reaches that far. "--space
    // SPACE" with its indent takes 15 characters, so two spaces follow it.
    out.resize(std::max(out.size() + 1, column), ' ');
    size_t line_start = 0;
    bool line_empty = true;
    for (size_t at = 0; at < text.size();) {
        // The last word has no space after it; find then gives npos, which min turns into the end
        // of the text. `at` ends up one past that, which stops the loop.
        const size_t end = std::min(text.find(' ', at), text.size());
        // Counts the line so far, a space and the next word: at 70 characters a word of 8 makes 79
        // and stays, while one of 9 makes 80 and wraps. A line still without a word takes the next
        // whatever its length, so an overlong word cannot cause empty lines.
        if (!line_empty && out.size() - line_start + 1 + (end - at) > width) {
            out += '\n';
            line_start = out.size();
            out.append(column, ' ');
            line_empty = true;
        }
        if (!line_empty) out += ' ';
        out.append(text, at, end - at);
        line_empty = false;
        at = end + 1;
    }
    return out + '\n';
}

constexpr long long max_jobs = 1024;
constexpr long long max_thumbnail_size = 4096;

} // namespace

std::string usage_text()
{
    return usage_head +
           option_help("--space SPACE", "colour space for this run only: " + space_choices() +
                                            "; the saved setting is not changed") +
           usage_tail;
}

// Reads left to right and stops at the first thing that settles the outcome, so --help wins over a
// mistake after it but not over one before it. Whether the command exists is left to main; only
// the file commands are recognised here, since the rest of the line is theirs.
parsed parse_options(int argc, char** argv, options* opt, std::string* why)
{
    const auto bad = [why](std::string text) {
        *why = std::move(text);
        return parsed::bad_usage;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Steps `i` on to the option's value, or gives null at the end of the line. Each branch
        // must call it once only, as a second call would take another argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        long long n = 0;
        if (asks_for_help(arg)) {
            return parsed::help;
        } else if (arg == "--version") {
            return parsed::version;
        } else if (arg == "--addon") {
            const char* v = value();
            if (v == nullptr) return bad("--addon needs a path");
            opt->addon_path = v;
        } else if (arg == "--space") {
            const char* v = value();
            if (v == nullptr || !parse_space(v, &opt->space)) return bad("--space needs " + space_choices());
            // Records that a space was given, as `space` alone cannot tell; load passes it on only
            // when this is set.
            opt->have_space = true;
        } else if (arg == "--format") {
            const char* v = value();
            if (v == nullptr || (std::strcmp(v, "png") != 0 && std::strcmp(v, "bits") != 0))
                return bad("--format needs png or bits");
            opt->have_format = true;
            opt->format = std::strcmp(v, "png") == 0 ? out_format::png : out_format::bits;
        } else if (arg == "-d") {
            const char* v = value();
            // An empty directory is refused because an empty `dir` stands for no -d at all, as in
            // the check for stray options below.
            if (v == nullptr || *v == '\0') return bad("-d needs a directory");
            opt->dir = v;
        } else if (arg == "-j") {
            if (!whole_number(value(), 1, max_jobs, &n))
                return bad("-j needs a number of threads from 1 to " + std::to_string(max_jobs));
            // At least 1 here, so any number but 0 shows that -j was given.
            opt->jobs = unsigned(n);
        } else if (arg == "-s") {
            if (!whole_number(value(), 1, max_thumbnail_size, &n))
                return bad("-s needs a thumbnail size from 1 to " + std::to_string(max_thumbnail_size));
            opt->have_size = true;
            opt->size = uint32(n);
        } else if (arg == "--max-memory") {
            if (!parse_max_memory(value(), &opt->max_memory)) return bad(max_memory_usage());
            opt->have_max_memory = true;
        } else if (arg == "--all") {
            opt->all = true;
        } else if (arg == "--") {
            // Takes everything left as arguments, never as the command, and leaves `i` at argc so
            // that the outer loop ends too.
            for (++i; i < argc; ++i) opt->args.push_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            return bad("unknown option " + arg);
        } else if (opt->command.empty() && is_file_command(arg)) {
            // They take options of their own and never load the add-on;
            // of those given before them, only --max-memory applies, and
            // only to those that make sprites.
            opt->command = arg;
            // The remaining words are handed over unread, so a --help or --max-memory after the
            // command's name is for its own parser to deal with.
            opt->args.assign(argv + i + 1, argv + argc);
            // Picks the first option that does not belong, in this order and not that of the
            // command line, so one message names one option.
            const char* stray = opt->have_space                               ? "--space"
                                : opt->have_format                            ? "--format"
                                : !opt->dir.empty()                           ? "-d"
                                : opt->jobs != 0                              ? "-j"
                                : opt->have_size                              ? "-s"
                                : opt->all                                    ? "--all"
                                : opt->have_max_memory && !makes_sprites(arg) ? "--max-memory"
                                                                              : nullptr;
            if (stray != nullptr) return bad(arg + " takes no " + stray);
            return parsed::file_command;
        } else if (opt->command.empty()) {
            // The first plain word is the command, and later ones are its arguments; options may
            // stand before, between or after them.
            opt->command = arg;
        } else {
            opt->args.push_back(arg);
        }
    }
    if (opt->command.empty()) return bad("no command given");
    return parsed::run;
}

// A null space tells load_in_space that no --space was given for this run.
bool load(const options& opt, AddOn* translator)
{
    return load_in_space(opt, opt.have_space ? &opt.space : nullptr, translator);
}

// Prints the reason itself when loading fails, so that callers need only return their exit code. A
// path from --addon takes the place of the default one.
bool load_in_space(const options& opt, const int32* space, AddOn* translator)
{
    const std::string path = opt.addon_path.empty() ? default_addon_path() : opt.addon_path;
    const result r = load_addon_in_space(path, space, translator);
    if (r.what != outcome::ok) std::fprintf(stderr, "riscos-sprite: %s\n", r.message.c_str());
    return r.what == outcome::ok;
}
