// SPDX-License-Identifier: MIT
// riscos-sprite: converts RISC OS sprite files through the Mirvane add-on.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <File.h>
#include <FindDirectory.h>
#include <GraphicsDefs.h>
#include <Message.h>
#include <Path.h>
#include <TranslatorFormats.h>
#include <View.h>

#include "addon.h"
#include "bitmap_png.h"
#include "command_line.h"
#include "convert.h"
#include "decode.h"
#include "file_commands.h"
#include "jobs.h"
#include "listed_file.h"
#include "mirvane_version.h"
#include "output_file.h"
#include "recording_stream.h"
#include "settings_override.h"
#include "spaces.h"
#include "sprite_file.h"
#include "sprite_source.h"
#include "thumbnail.h"

namespace {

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
    constexpr size_t width = 79, column = 17;
    std::string out = std::string("  ") + option;
    out.resize(std::max(out.size() + 1, column), ' ');
    size_t line_start = 0;
    bool line_empty = true;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find(' ', at), text.size());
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

std::string usage_text()
{
    return usage_head +
           option_help("--space SPACE", "colour space for this run only: " + space_choices() +
                                            "; the saved setting is not changed") +
           usage_tail;
}

struct options {
    std::string addon_path;
    bool have_space = false;
    int32 space = 0;
    bool have_format = false;
    out_format format = out_format::png;
    std::string dir;
    unsigned jobs = 0;
    bool all = false;
    bool have_size = false;
    uint32 size = 128; // of a thumbnail
    bool have_max_memory = false;
    uint64 max_memory = no_memory_budget;
    std::string command;
    std::vector<std::string> args;
};

constexpr long long max_jobs = 1024;
constexpr long long max_thumbnail_size = 4096;

// Loads the add-on in `space` (null: the saved setting), through a private
// settings directory that holds it.
bool load_in_space(const options& opt, const int32* space, AddOn* translator)
{
    const std::string path = opt.addon_path.empty() ? default_addon_path() : opt.addon_path;
    std::string error;
    const bool ok = load_addon_in_space(path, space, translator, &error);
    if (!ok)
        std::fprintf(stderr, "riscos-sprite: cannot load the add-on %s: %s\n", path.c_str(), error.c_str());
    return ok;
}

// Loads the add-on; with a colour space for this run, through a private
// settings directory that holds it.
bool load(const options& opt, AddOn* translator)
{
    return load_in_space(opt, opt.have_space ? &opt.space : nullptr, translator);
}

// Every sprite of each file, one line each, read from the file as each
// is identified.
int identify_all(const options& opt, const AddOn& translator)
{
    int code = exit_ok;
    for (const std::string& name : opt.args) {
        SpriteSource source;
        std::string error;
        if (!source.Open(name, &error)) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            code = exit_failed;
            continue;
        }
        const std::string walk_error = source.Walk([&](const sprite_entry& sprite) {
            OneSpriteIO stream(source, sprite);
            translator_info info;
            sprite_extent extent;
            const std::string label = source.Label(sprite);
            const result r = sprite_extent_of(translator, stream, label, &extent, &info);
            if (r.what == outcome::ok) {
                info.name[sizeof info.name - 1] = '\0';
                std::printf("%s: %s\n", label.c_str(), info.name);
            } else {
                std::printf("%s\n", r.message.c_str());
                code = exit_failed;
            }
            return true;
        });
        if (!walk_error.empty()) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s: %s\n", name.c_str(), walk_error.c_str());
            code = exit_failed;
        }
    }
    return code;
}

// How many sprites of the file the add-on accepts, counted as --all lists
// them; 0 when the file cannot be read.
size_t sprites_accepted(const AddOn& translator, const std::string& name, size_t* listed)
{
    SpriteSource source;
    std::string error;
    *listed = 0;
    if (!source.Open(name, &error)) return 0;
    size_t accepted = 0;
    source.Walk([&](const sprite_entry& sprite) {
        ++*listed;
        OneSpriteIO stream(source, sprite);
        sprite_extent extent;
        if (sprite_extent_of(translator, stream, source.Label(sprite), &extent).what == outcome::ok)
            ++accepted;
        return true;
    });
    return accepted;
}

int run_identify(const options& opt)
{
    if (opt.args.empty()) return usage_error("identify needs at least one file");
    AddOn translator;
    if (!load(opt, &translator)) return exit_failed;
    if (opt.all) return identify_all(opt, translator);
    int code = exit_ok;
    for (const std::string& name : opt.args) {
        BFile file(name.c_str(), B_READ_ONLY);
        if (file.InitCheck() != B_OK) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(file.LastErrno()));
            code = exit_failed;
            continue;
        }
        translator_info info;
        sprite_extent extent;
        if (const result r = sprite_extent_of(translator, file, name, &extent, &info);
            r.what != outcome::ok) {
            // The add-on reads the first sprite only: the others may be fine.
            size_t listed = 0;
            const size_t accepted =
                r.what == outcome::not_sprite ? sprites_accepted(translator, name, &listed) : 0;
            if (accepted > 0)
                std::fprintf(stderr,
                             "%s (its first sprite; identify --all lists all %zu, of which it accepts %zu)\n",
                             r.message.c_str(), listed, accepted);
            else
                std::fprintf(stderr, "%s\n", r.message.c_str());
            code = exit_failed;
            continue;
        }
        info.name[sizeof info.name - 1] = '\0';
        std::printf("%s: %s\n", name.c_str(), info.name);
    }
    return code;
}

// Refuses a batch in which two inputs would write the same output, before
// anything is written: one would silently replace the other.
bool outputs_apart(const std::vector<std::pair<std::string, std::string>>& outputs_and_inputs)
{
    std::map<std::string, const std::string*> seen;
    for (const auto& [out, in] : outputs_and_inputs) {
        const auto [at, fresh] = seen.emplace(out, &in);
        if (fresh) continue;
        std::fprintf(stderr, "riscos-sprite: %s and %s would both be written to %s; nothing was converted\n",
                     at->second->c_str(), in.c_str(), out.c_str());
        return false;
    }
    return true;
}

int run_batch(const options& opt, const AddOn& translator)
{
    std::vector<job> jobs;
    std::vector<std::pair<std::string, std::string>> outputs;
    for (const std::string& in : opt.args) {
        const std::string out = opt.dir + "/" + output_name_for(in, opt.format);
        outputs.emplace_back(out, in);
        jobs.push_back([&translator, &opt, in, out] {
            return convert_file(translator, in, out, opt.format, opt.max_memory);
        });
    }
    if (!outputs_apart(outputs)) return exit_usage;
    return run_jobs(jobs, opt.jobs, exit_ok);
}

// Every sprite of every input, each as its own image, read from its file
// as it is converted.
int run_batch_all(const options& opt, const AddOn& translator)
{
    std::vector<job> jobs;
    std::vector<std::pair<std::string, std::string>> outputs;
    for (const std::string& in : opt.args) {
        auto file = std::make_shared<ListedFile>(in);
        std::string error;
        // A file that cannot be read, or whose list breaks off, is told
        // among the conversions and counted with their failures.
        if (!file->List(&error)) {
            jobs.push_back([failure = fail(outcome::unreadable, in, error)] { return failure; });
            continue;
        }
        if (!file->WalkError().empty())
            jobs.push_back([failure = fail(outcome::unreadable, in, file->WalkError())] { return failure; });
        for (const sprite_entry& sprite : file->Sprites()) {
            const std::string out =
                opt.dir + "/" + sprite_output_name(in, sprite, file->Sprites().size(), opt.format);
            const std::string label = file->Label(sprite);
            outputs.emplace_back(out, label);
            // The sprite's entry lives in the file's list, which the job keeps.
            jobs.push_back([&translator, &opt, file, &sprite, out, label] {
                std::string why;
                const std::shared_ptr<const SpriteSource> source = file->Acquire(&why);
                result r = fail(outcome::unreadable, label, why);
                if (source != nullptr) {
                    OneSpriteIO stream(*source, sprite);
                    r = convert_stream(translator, stream, label, out, opt.format, opt.max_memory);
                }
                file->Release();
                return r;
            });
        }
    }
    if (!outputs_apart(outputs)) return exit_usage;
    return run_jobs(jobs, opt.jobs, exit_ok);
}

int run_convert(const options& opt)
{
    if (opt.all && opt.dir.empty()) return usage_error("convert --all needs -d DIR");
    if (opt.dir.empty()) {
        if (opt.args.size() != 2) return usage_error("convert needs IN and OUT, or -d DIR and inputs");
        // Without -d, OUT's ending chooses the format: --format may only
        // agree with it.
        if (opt.have_format && opt.format != format_of_name(opt.args[1]))
            return usage_error(
                std::string("--format ") + (opt.format == out_format::png ? "png" : "bits") +
                " disagrees with " + opt.args[1] +
                ": without -d, OUT ending in .png is a PNG image, anything else the raw stream");
    } else if (opt.args.empty()) {
        return usage_error("convert -d DIR needs at least one input");
    }
    // As compressors do: binary bytes on a terminal help nobody.
    if (opt.dir.empty() && opt.args[1] == "-" && ::isatty(STDOUT_FILENO) == 1)
        return usage_error("will not write a bitmap stream to a terminal; redirect standard output");
    // Said once, before anything is read, rather than once for each input.
    if (!opt.dir.empty()) {
        struct stat st;
        const int error = ::stat(opt.dir.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
        if (error != 0) {
            std::fprintf(stderr, "riscos-sprite: %s: %s\n", opt.dir.c_str(), std::strerror(error));
            return exit_no_output;
        }
    }
    AddOn translator;
    if (!load(opt, &translator)) return exit_failed;
    if (opt.all) return run_batch_all(opt, translator);
    if (!opt.dir.empty()) return run_batch(opt, translator);

    const std::string& out = opt.args[1];
    const result r = convert_file(translator, opt.args[0], out, format_of_name(out), opt.max_memory);
    if (r.what != outcome::ok) return say(r);
    if (out != "-") std::fprintf(stderr, "wrote %s\n", out.c_str());
    return exit_ok;
}

// Where the user's settings directory is, for messages.
std::string settings_dir_name()
{
    BPath dir;
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &dir) == B_OK) return dir.Path();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return config;
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? std::string(home) + "/.config" : "the settings directory";
}

// True when the add-on, loaded afresh, holds `space` as its setting.
bool setting_held(const options& opt, int32 space)
{
    AddOn translator;
    if (!load(opt, &translator)) return false;
    BMessage message;
    int32 held;
    return translator.get_config_message != nullptr && translator.get_config_message(&message) == B_OK &&
           message.FindInt32("bits/space", &held) == B_OK && held == space;
}

// Stores a colour space the way the platform's preferences do: the add-on's
// own settings view takes it, and unloading the add-on saves it.
int store_setting(const options& opt)
{
    int32 space;
    if (opt.args.size() != 2 || !parse_space(opt.args[1].c_str(), &space))
        return usage_error("settings set needs " + space_choices());
    if (opt.have_space)
        return usage_error("settings set takes the colour space as its argument, not --space");
    // Without a settings directory the add-on would keep the setting in a
    // fallback place that is not the user's.
    BPath dir;
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &dir) != B_OK) {
        std::fprintf(stderr,
                     "riscos-sprite: the setting was not saved: %s is missing and could not be made\n",
                     settings_dir_name().c_str());
        return exit_failed;
    }
    AddOn translator;
    if (!load(opt, &translator)) return exit_failed;
    BMessage message;
    message.AddInt32("space", space);
    BView* view = nullptr;
    BRect extent;
    if (translator.make_config == nullptr || translator.make_config(&message, &view, &extent) != B_OK ||
        view == nullptr) {
        std::fprintf(stderr, "riscos-sprite: the add-on has no settings view\n");
        return exit_failed;
    }
    delete view;
    translator.Unload();
    // The add-on saves at unload and says nothing when it cannot: load it
    // again and ask it what it holds now.
    if (!setting_held(opt, space)) {
        std::fprintf(
            stderr,
            "riscos-sprite: the setting was not saved: the settings file in %s could not be written\n",
            dir.Path());
        return exit_failed;
    }
    std::printf("%d (%s)\n", int(space), label_of(space));
    return exit_ok;
}

int run_settings(const options& opt)
{
    if (!opt.args.empty() && opt.args[0] == "set") return store_setting(opt);
    if (!opt.args.empty()) return usage_error("settings takes no arguments, or set SPACE");
    AddOn translator;
    if (!load(opt, &translator)) return exit_failed;
    BMessage message;
    int32 space;
    if (translator.get_config_message == nullptr || translator.get_config_message(&message) != B_OK ||
        message.FindInt32("bits/space", &space) != B_OK) {
        std::fprintf(stderr, "riscos-sprite: the add-on reports no setting\n");
        return exit_failed;
    }
    std::printf("%d (%s)\n", int(space), label_of(space));
    return exit_ok;
}

// The caller may hold OUT open and read it back (as thumbnailers' callers
// do): it is written in place, not replaced, and emptied on any failure.
result write_thumbnail(const AddOn& translator, const std::string& in, const std::string& out, uint32 size,
                       uint64 budget)
{
    OutputFile output;
    if (const int error = output.OpenInPlace(out))
        return fail(outcome::write_failed, out, std::strerror(error));
    BFile file(in.c_str(), B_READ_ONLY);
    if (file.InitCheck() != B_OK) return fail(outcome::unreadable, in, std::strerror(file.LastErrno()));
    rgba_bitmap thumbnail;
    if (result r = thumbnail_of(translator, file, in, size, budget, &thumbnail); r.what != outcome::ok)
        return r;
    RecordingStream destination(output.Stream());
    const png_sink sink = [&](const void* bytes, size_t n) {
        return destination.Write(bytes, n) == ssize_t(n);
    };
    std::string detail;
    const outcome written = write_rgba_png(thumbnail, sink, &detail);
    if (destination.WriteFailed()) return fail(outcome::write_failed, out, destination.ErrorText());
    if (written != outcome::ok) return fail(written, in, detail);
    if (const int commit_error = output.Commit())
        return fail(outcome::write_failed, out, std::strerror(commit_error));
    return {};
}

// A thumbnail in full colour with the mask as alpha, whatever the setting.
int run_thumbnail(const options& opt)
{
    if (opt.args.size() != 2) return usage_error("thumbnail needs IN and OUT.png");
    if (opt.have_space)
        return usage_error("thumbnail always reads sprites in full colour; --space does not apply");
    const std::string& in = opt.args[0];
    const std::string& out = opt.args[1];
    const int32 full_colour = B_RGBA32;
    AddOn translator;
    if (!load_in_space(opt, &full_colour, &translator)) return exit_failed;
    const result r = write_thumbnail(translator, in, out, opt.size,
                                     opt.have_max_memory ? opt.max_memory : thumbnail_memory_budget);
    if (r.what != outcome::ok) return say(r);
    return exit_ok;
}

// What the command line asks for.
enum class parsed { run, help, version, file_command, bad_usage };

// Fills `opt` from the command line, an option's value following it. A
// file command takes the words after it as they are, in opt->args; a
// usage error is told in `why`.
parsed parse_options(int argc, char** argv, options* opt, std::string* why)
{
    const auto bad = [why](std::string text) {
        *why = std::move(text);
        return parsed::bad_usage;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
            opt->have_space = true;
        } else if (arg == "--format") {
            const char* v = value();
            if (v == nullptr || (std::strcmp(v, "png") != 0 && std::strcmp(v, "bits") != 0))
                return bad("--format needs png or bits");
            opt->have_format = true;
            opt->format = std::strcmp(v, "png") == 0 ? out_format::png : out_format::bits;
        } else if (arg == "-d") {
            const char* v = value();
            if (v == nullptr || *v == '\0') return bad("-d needs a directory");
            opt->dir = v;
        } else if (arg == "-j") {
            if (!whole_number(value(), 1, max_jobs, &n))
                return bad("-j needs a number of threads from 1 to " + std::to_string(max_jobs));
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
            for (++i; i < argc; ++i) opt->args.push_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            return bad("unknown option " + arg);
        } else if (opt->command.empty() && is_file_command(arg)) {
            // They take options of their own and never load the add-on;
            // of those given before them, only --max-memory applies, and
            // only to those that make sprites.
            opt->command = arg;
            opt->args.assign(argv + i + 1, argv + argc);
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
            opt->command = arg;
        } else {
            opt->args.push_back(arg);
        }
    }
    if (opt->command.empty()) return bad("no command given");
    return parsed::run;
}

} // namespace

int main(int argc, char** argv)
{
    // A full disk or a closed pipe is an error to report, with the
    // unfinished output removed, not a reason to die.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    clean_up_outputs_on_signals();
    options opt;
    std::string why;
    switch (parse_options(argc, argv, &opt, &why)) {
    case parsed::help:
        std::fputs(usage_text().c_str(), stdout);
        std::fputs(file_commands_usage, stdout);
        return exit_ok;
    case parsed::version:
        std::printf("riscos-sprite %s\n", MIRVANE_VERSION);
        return exit_ok;
    case parsed::bad_usage:
        return usage_error(why);
    case parsed::file_command:
        return run_file_command(opt.command, opt.args, opt.max_memory);
    case parsed::run:
        break;
    }
    if (opt.command == "identify") return run_identify(opt);
    if (opt.command == "convert") return run_convert(opt);
    if (opt.command == "settings") return run_settings(opt);
    if (opt.command == "thumbnail") return run_thumbnail(opt);
    return usage_error("unknown command " + opt.command);
}
