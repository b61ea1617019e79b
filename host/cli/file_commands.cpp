// SPDX-License-Identifier: MIT
#include "file_commands.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "command_line.h"
#include "convert.h"
#include "counted.h"
#include "making.h"
#include "output_file.h"
#include "sprite_file.h"

// Carries out the commands that write sprite files. Each one parses its options, opens its target
// through an EditedFile, builds or edits a sprite_area in memory and passes it to write_area once,
// near the end. Until that call the changes exist only in memory, so a bad input or an unknown
// name can end the command with a plain return. Steps hand back exit codes: exit_ok means go on,
// and another code is passed straight up as the command's own. Success is reported only after
// write_area has succeeded.
const char file_commands_usage[] =
    "\n"
    "Making and changing sprite files (PNG images or sprites of other files):\n"
    "  create [OPTIONS] OUT IN...     write a new sprite file of a sprite for each\n"
    "                                 PNG IN, named after its file, and every\n"
    "                                 sprite of each sprite file IN, copied as it\n"
    "                                 is; OUT '-' is standard output\n"
    "  add [OPTIONS] FILE IN...       add such sprites to FILE; one of the same\n"
    "                                 name is replaced\n"
    "  remove [--force] FILE NAME...  remove the named sprites from FILE\n"
    "  rename [--force] FILE OLD NEW  rename sprite OLD of FILE to NEW\n"
    "\n"
    "  Without options a PNG becomes the smallest sprite that holds it exactly:\n"
    "  1, 2, 4 or 8 bits with a palette of its colours when it has that few,\n"
    "  else 32 bits; new format at 90 dots per inch, or at the PNG's own; a\n"
    "  mask when any pixel is transparent (alpha below 128).\n"
    "  --name NAME       the sprite's name, for a single IN\n"
    "  --depth BITS      1, 2, 4, 8, 16 or 32 bits a pixel\n"
    "  --mode N          an old screen mode (12 is 16 colours at 90 x 45 dpi, 20\n"
    "                    at 90 x 90, 28 256 colours), for RISC OS 3.1\n"
    "  --dpi X[xY]       the new format's dots per inch\n"
    "  --pixels as-is    each pixel of the PNG one of the sprite: the mode or dpi\n"
    "                    only state their shape, as for a picture drawn in them\n"
    "                    (the default; a 34 x 17 PNG is a 34 x 17 mode 12 icon)\n"
    "  --pixels keep-shape  rows dropped or repeated so that the picture keeps\n"
    "                    its shape (square pixels, or its pHYs): a 34 x 34 PNG\n"
    "                    is a 34 x 17 mode 12 icon\n"
    "  --palette FILE    colours from a RISC OS palette file or a sprite's\n"
    "  --palette default RISC OS's default colours of the depth, not written in\n"
    "                    the file; each pixel the nearest of them\n"
    "  --dither          spread the difference (Floyd-Steinberg) with --palette\n"
    "  --format BITS     16 or 32 bits a pixel laid out so: 565 or 4444 (RISC\n"
    "                    OS 5), 1555 or 8888 (RISC OS 3.5, the defaults), the bits\n"
    "                    of alpha or transfer, blue, green and red\n"
    "  --alpha           keep the alpha: in the pixels of 32 bits and 4444 (RISC\n"
    "                    OS 5's alpha channel), else in an 8-bit mask\n"
    "  --alpha-mask      keep the alpha in an 8-bit mask at any depth\n"
    "  --force           create over a file that exists (add adds to one); and\n"
    "                    change a read-only file all the same (its owner or root)\n"
    "  --max-memory MIB  refuse a picture whose making would need more memory\n"
    "                    (default: no limit)\n"
    "  Every change appears whole or not at all; the file's other sprites stay\n"
    "  as they were, byte for byte, and it keeps its mode, owner and group. A\n"
    "  change waits for another to the same file to end (it holds the file's\n"
    "  flock), and writes nothing if another program changed the file meanwhile.\n";

namespace {

int say_failure(const std::string& file, const std::string& why, int code = exit_failed)
{
    std::fprintf(stderr, "riscos-sprite: %s: %s\n", file.c_str(), why.c_str());
    return code;
}

// Puts the program's name before the message, which say does not do.
int say_result(const result& r)
{
    std::fprintf(stderr, "riscos-sprite: %s\n", r.message.c_str());
    return exit_code_of(r.what);
}

// The sprites of the file `edit` holds open, which must be whole enough to
// rewrite.
int read_area(const EditedFile& edit, const std::string& path, sprite_area* area)
{
    whole_input file;
    if (const result r = edit.Read(&file); r.what != outcome::ok) return say_result(r);
    std::string why = file.not_sprites;
    // The bytes are split only when the reading itself raised no objection, so the first reason
    // found is the one reported. An empty why after this line means area holds the file's sprites.
    if (why.empty()) why = split_sprite_file(file.bytes.data(), file.bytes.size(), area).detail;
    if (!why.empty())
        return say_failure(path,
                           "not a sprite file that can be changed without losing part of it (" + why + ")");
    // A file can split without complaint and still have bytes after its last sprite. They are not
    // among area's sprites, so even one such byte refuses the change.
    if (area->dropped != 0)
        return say_failure(path, counted(area->dropped, "byte follows", "bytes follow") +
                                     " its last sprite, which changing it would lose");
    return exit_ok;
}

// Opens `path` for a change and reads its sprites.
int open_area(const std::string& path, bool force, EditedFile* edit, sprite_area* area)
{
    // The file is opened for the change before it is read, and the caller keeps edit until
    // write_area, so reading and writing go through the same open file.
    if (const int c = open_for_change(path, force, false, edit); c != exit_ok) return c;
    return read_area(*edit, path, area);
}

// The options of remove and rename, before FILE: --force alone.
bool parse_change_options(const std::vector<std::string>& args, bool* force, std::vector<std::string>* rest,
                          int* code)
{
    size_t i = 0;
    // Options end at the first word without a dash. A lone "-" has length 1 and so counts as an
    // operand too. In "FILE --force X" the --force comes after FILE and is taken as a sprite name.
    for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
        // Stepping past "--" keeps it out of rest, so "-- -a b" yields the operands "-a" and "b".
        if (args[i] == "--") {
            ++i;
            break;
        }
        // code is set only on this failing path, so callers may read it only after false.
        if (args[i] != "--force") {
            *code = usage_error("unknown option " + args[i]);
            return false;
        }
        *force = true;
    }
    // rest may come out empty; the callers check the count before they index it.
    rest->assign(args.begin() + long(i), args.end());
    return true;
}

void tell_made(FILE* to, const std::string& file, const made_sprite& made, const char* verb)
{
    std::fprintf(to, "%s: %s %s from %s", file.c_str(), verb, printable_name(made.name).c_str(),
                 made.from.c_str());
    // An empty description marks a sprite that run_create reports as copied; the line then ends
    // after its source.
    if (!made.description.empty()) std::fprintf(to, ", %s", made.description.c_str());
    std::fprintf(to, "\n");
}

// The cheap refusals come first, then the target is opened, and only then are the inputs turned
// into sprites. Unlike run_add, it starts from an empty area and appends the sprites in the order
// make_inputs gives them, without looking for equal names.
int run_create(const std::vector<std::string>& args, uint64 max_memory)
{
    making_options opt;
    opt.max_memory = max_memory;
    int code;
    if (!parse_making_options(args, &opt, &code)) return code;
    if (opt.args.size() < 2) return usage_error("create needs OUT and at least one IN");
    const std::string out = opt.args[0];
    // Said before any input is read.
    if (out == "-" && ::isatty(STDOUT_FILENO) == 1)
        return usage_error("will not write a sprite file to a terminal; redirect standard output");
    // A pipe, a device or standard output is written into as it is; a
    // file is made, or replaced only when asked.
    EditedFile edit;
    // "-" is a stream without asking kind_of_target, so a file really called that has to be given
    // as "./-".
    const target_kind kind = out == "-" ? target_kind::stream : kind_of_target(out);
    if (kind == target_kind::file && !opt.force)
        return say_failure(
            out, "already exists; nothing was written (add adds sprites to it; --force replaces it)",
            exit_no_output);
    // For a stream edit stays unopened, which is why write_area is given a null pointer in its
    // place further down.
    if (kind != target_kind::stream)
        if (const int c = open_for_change(out, opt.force, true, &edit); c != exit_ok) return c;
    const std::vector<std::string> inputs(opt.args.begin() + 1, opt.args.end());
    std::vector<made_sprite> made;
    if (const int c = make_inputs(opt, inputs, &made); c != exit_ok) return c;
    sprite_area area;
    // Only the bytes are moved out; the name, source and description stay in made for the report
    // at the end.
    for (made_sprite& m : made) area.sprites.push_back(std::move(m.bytes));
    if (const int c = write_area(area, out, kind == target_kind::stream ? nullptr : &edit); c != exit_ok)
        return c;
    // What is said is not mixed with a file written to standard output.
    struct stat written, standard;
    // Comparing device and inode finds standard output under another name, such as /dev/stdout, or
    // a file it is redirected to. The check follows the write, when a newly made file can be
    // looked up. If either lookup fails, the two count as different and the report goes to stdout.
    const bool to_stdout =
        out == "-" || (::stat(out.c_str(), &written) == 0 && ::fstat(STDOUT_FILENO, &standard) == 0 &&
                       written.st_dev == standard.st_dev && written.st_ino == standard.st_ino);
    FILE* told = to_stdout ? stderr : stdout;
    for (const made_sprite& m : made) tell_made(told, out, m, m.description.empty() ? "copied" : "made");
    return exit_ok;
}

int run_add(const std::vector<std::string>& args, uint64 max_memory)
{
    making_options opt;
    opt.max_memory = max_memory;
    int code;
    if (!parse_making_options(args, &opt, &code)) return code;
    if (opt.args.size() < 2) return usage_error("add needs FILE and at least one IN");
    const std::string file = opt.args[0];
    EditedFile edit;
    sprite_area area;
    if (const int c = open_area(file, opt.force, &edit, &area); c != exit_ok) return c;
    const std::vector<std::string> inputs(opt.args.begin() + 1, opt.args.end());
    std::vector<made_sprite> made;
    if (const int c = make_inputs(opt, inputs, &made); c != exit_ok) return c;
    // Remembers what put_sprite answered for each input, because the messages have to wait until
    // the file is written.
    std::vector<bool> replaced(made.size());
    // The sprites go in one after another, so each is put into an area that already holds those
    // before it.
    for (size_t i = 0; i < made.size(); ++i) replaced[i] = put_sprite(&area, made[i].bytes);
    if (const int c = write_area(area, file, &edit); c != exit_ok) return c;
    for (size_t i = 0; i < made.size(); ++i)
        tell_made(stdout, file, made[i], replaced[i] ? "replaced" : "added");
    return exit_ok;
}

int run_remove(const std::vector<std::string>& all)
{
    bool force = false;
    std::vector<std::string> args;
    int code;
    if (!parse_change_options(all, &force, &args, &code)) return code;
    if (args.size() < 2) return usage_error("remove needs FILE and at least one sprite NAME");
    const std::string& file = args[0];
    EditedFile edit;
    sprite_area area;
    if (const int c = open_area(file, force, &edit, &area); c != exit_ok) return c;
    std::vector<std::string> removed;
    for (size_t i = 1; i < args.size(); ++i) {
        // Each name is looked up in what the earlier removals left. A name given twice therefore
        // fails the second time, unless the file held two sprites that match it.
        const long at = find_sprite(area, args[i]);
        // Names handled before this one were erased from area alone, so returning here leaves the
        // file with all its sprites.
        if (at < 0)
            return say_failure(file,
                               "holds no sprite named " + printable_name(args[i]) + "; nothing was removed");
        // The name is taken from the sprite, not from the argument, and before the erase destroys
        // it.
        removed.push_back(name_of_sprite(area.sprites[size_t(at)]));
        area.sprites.erase(area.sprites.begin() + at);
    }
    if (const int c = write_area(area, file, &edit); c != exit_ok) return c;
    for (const std::string& name : removed)
        std::printf("%s: removed %s\n", file.c_str(), printable_name(name).c_str());
    return exit_ok;
}

int run_rename(const std::vector<std::string>& all)
{
    bool force = false;
    std::vector<std::string> args;
    int code;
    if (!parse_change_options(all, &force, &args, &code)) return code;
    if (args.size() != 3) return usage_error("rename needs FILE, OLD and NEW");
    const std::string& file = args[0];
    std::string name;
    // NEW is checked before the file is opened, and a bad one is a usage error. The name this
    // yields, not args[2], is what gets compared and stored below.
    if (const result r = sprite_name_of(args[2], &name); r.what != outcome::ok) return usage_error(r.message);
    EditedFile edit;
    sprite_area area;
    if (const int c = open_area(file, force, &edit, &area); c != exit_ok) return c;
    const long at = find_sprite(area, args[1]);
    if (at < 0) return say_failure(file, "holds no sprite named " + printable_name(args[1]));
    const long taken = find_sprite(area, name);
    // Finding the very sprite being renamed is no clash, as when OLD and NEW are equal; it goes on
    // and is written again.
    if (taken >= 0 && taken != at) return say_failure(file, "already holds a sprite named " + name);
    // Copied out first, since the next step overwrites the name in the sprite's bytes.
    const std::string old = name_of_sprite(area.sprites[size_t(at)]);
    set_sprite_name(&area.sprites[size_t(at)], name);
    if (const int c = write_area(area, file, &edit); c != exit_ok) return c;
    std::printf("%s: renamed %s to %s\n", file.c_str(), printable_name(old).c_str(), name.c_str());
    return exit_ok;
}

} // namespace

bool is_file_command(const std::string& word)
{
    // create and add are named only in makes_sprites. A new command needs an entry in one of these
    // two tests and a branch in run_file_command.
    return makes_sprites(word) || word == "remove" || word == "rename";
}

bool makes_sprites(const std::string& command)
{
    return command == "create" || command == "add";
}

int run_file_command(const std::string& command, const std::vector<std::string>& args, uint64 max_memory)
{
    // Help is looked for in the first argument only; further along, --help is left to the
    // command's own parsing.
    if (!args.empty() && asks_for_help(args[0])) {
        std::fputs(file_commands_usage, stdout);
        return exit_ok;
    }
    if (command == "create") return run_create(args, max_memory);
    if (command == "add") return run_add(args, max_memory);
    if (command == "remove") return run_remove(args);
    // Any other word ends up here as a rename, so the caller must have checked it with
    // is_file_command. remove and rename make no pictures and take no memory limit.
    return run_rename(args);
}
