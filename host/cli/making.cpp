// SPDX-License-Identifier: MIT
#include "making.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "command_line.h"
#include "file_commands.h"
#include "input_file.h"
#include "palette_file.h"
#include "png_picture.h"
#include "saved_file.h"
#include "sprite_file.h"
#include "whole_file.h"

namespace {

// Accepts X or XxY: "90" sets both to 90, "90x45" sets x to 90 and y to 45. The outputs are
// written only once both parts have passed, so a refused value leaves the form as it was.
bool parse_dpi(const std::string& text, uint32* x, uint32* y)
{
    // Without an 'x' this is npos, and substr(0, npos) below then takes the whole text.
    const size_t by = text.find('x');
    long long a, b;
    if (!whole_number(text.substr(0, by).c_str(), 1, max_sprite_dpi, &a)) return false;
    b = a;
    if (by != std::string::npos && !whole_number(text.substr(by + 1).c_str(), 1, max_sprite_dpi, &b))
        return false;
    *x = uint32(a);
    *y = uint32(b);
    return true;
}

// A palette from a RISC OS palette file (VDU 19 sequences) or a sprite
// file's first sprite, which is refused beyond `most` bytes.
result read_palette_file(const std::string& path, uint64 most, std::vector<rgb_triple>* colours)
{
    std::vector<unsigned char> data;
    if (result r = read_whole_file(path, most, &data); r.what != outcome::ok) return r;
    return read_palette_bytes(data.data(), data.size(), colours);
}

// The file's name without its folder and a ".png" ending.
std::string stem_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // The ending counts in either case, so "icons/Disc.PNG" gives "Disc". A file called just
    // ".png" keeps its name, as cutting it would leave nothing to name the sprite by.
    if (base.size() > 4 && ::strcasecmp(base.c_str() + base.size() - 4, ".png") == 0)
        base.resize(base.size() - 4);
    return base;
}

// Appends one sprite to `out`, and only when every step has succeeded. A bad name is a usage
// error; a picture that cannot be read or made gives the exit code of its own result.
int make_from_png(const making_options& opt, const std::string& in, const std::vector<unsigned char>& data,
                  std::vector<made_sprite>* out)
{
    std::string name;
    // The name is settled before the picture is decoded, so an unusable one is refused without
    // that work. The hint to give --name is added only when the name came from the file.
    const std::string wanted = opt.name.empty() ? stem_of(in) : opt.name;
    if (const result r = sprite_name_of(wanted, &name); r.what != outcome::ok)
        return usage_error(in + ": " + r.message +
                           (opt.name.empty() ? "; give --name, or rename the file" : ""));
    picture_rows rows;
    if (result r = read_png_rows(data.data(), data.size(), in, &rows); r.what != outcome::ok) return say(r);
    // The PNG's bytes are held while its rows are read, and the sprite's
    // are copied once more into the file.
    making_budget budget;
    budget.most = opt.max_memory;
    budget.held = data.size();
    budget.copies = 2;
    made_sprite made{name, {}, in, {}};
    if (result r = make_sprite_bytes(rows, opt.form, name, in, budget, 0, &made.bytes, &made.description);
        r.what != outcome::ok)
        return say(r);
    out->push_back(std::move(made));
    return exit_ok;
}

// Appends every sprite of the file in the order the split gave them. The form options play no part
// here: depth, palette and the rest apply to PNG images alone, and only --name alters what is
// copied.
int copy_from_sprite_file(const making_options& opt, const std::string& in,
                          const std::vector<unsigned char>& data, std::vector<made_sprite>* out)
{
    sprite_area area;
    if (const result r = split_sprite_file(data.data(), data.size(), &area); r.what != outcome::ok)
        return say(fail(outcome::unreadable, in,
                        "neither a PNG image nor a sprite file whole enough to copy (" + r.detail + ")"));
    if (area.sprites.empty())
        return say(fail(outcome::unreadable, in, "a sprite file that holds no sprites"));
    // make_inputs has already limited --name to one input, but a single sprite file can still hold
    // several sprites, and they cannot all take one name.
    if (!opt.name.empty() && area.sprites.size() != 1)
        return usage_error("--name names one sprite; " + in + " holds " +
                           std::to_string(area.sprites.size()));
    for (auto& bytes : area.sprites) {
        // The order inside the braces matters: initialisers in a braced list are evaluated left to
        // right, so the name is read from the bytes before they are moved away.
        made_sprite made{name_of_sprite(bytes), std::move(bytes), in, {}};
        if (!opt.name.empty()) {
            if (const result r = sprite_name_of(opt.name, &made.name); r.what != outcome::ok)
                return usage_error(r.message);
            // The name is kept twice, in made.name and within the sprite's own bytes, and both
            // must agree: the duplicate check in make_inputs looks at the first, while the second
            // is part of the sprite itself.
            set_sprite_name(&made.bytes, made.name);
        }
        out->push_back(std::move(made));
    }
    return exit_ok;
}

} // namespace

// Goes through the arguments once, letting a later option override an earlier one, then does what
// needs all of them: reading the palette file and checking the form as a whole. `*code` starts as
// a usage error, so each early return below needs only to print its message.
bool parse_making_options(const std::vector<std::string>& args, making_options* opt, int* code)
{
    *code = exit_usage;
    // An icon drawn for RISC OS is in its pixels already: a screen mode or
    // dots per inch say their shape, unless --pixels keep-shape.
    opt->form.pixels = pixel_fit::as_is;
    // Set by "--", after which even words that begin with '-' are inputs.
    bool options_end = false;
    std::string palette_file; // read once every option is known
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as the option's value and steps `i` past it, so the loop does
        // not see it again; null when none is left. The value is not looked at, so "--name
        // --force" names the sprite "--force" and forces nothing.
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        long long n;
        // The test for an empty argument comes before arg[0] is looked at. A lone "-" is an
        // argument, not an option.
        if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
            opt->args.push_back(arg);
        } else if (arg == "--") {
            options_end = true;
        } else if (asks_for_help(arg)) {
            std::fputs(file_commands_usage, stdout);
            *code = exit_ok;
            return false;
        } else if (arg == "--name") {
            const std::string* v = value();
            // The comma runs usage_error for its message and drops the code it returns; the caller
            // gets false, with exit_usage already in `*code`.
            if (v == nullptr) return usage_error("--name needs a sprite name"), false;
            opt->name = *v;
        } else if (arg == "--depth") {
            const std::string* v = value();
            // `n` is looked at only after whole_number has accepted the text. The range alone
            // would let through depths such as 3 or 24, which the list then refuses.
            if (v == nullptr || !whole_number(v->c_str(), 1, 32, &n) ||
                (n != 1 && n != 2 && n != 4 && n != 8 && n != 16 && n != 32))
                return usage_error("--depth needs 1, 2, 4, 8, 16 or 32"), false;
            opt->form.depth = uint32(n);
        } else if (arg == "--mode") {
            const std::string* v = value();
            // The range check has to stand before the table lookup, since `n` is the index into
            // bpp_of_mode. A negative entry marks a mode without a depth.
            if (v == nullptr || !whole_number(v->c_str(), 0, 28, &n) || bpp_of_mode[n] < 0)
                return usage_error("--mode needs a screen mode from 0 to 28 with a depth (not 3, 7 or 22)"),
                       false;
            opt->form.mode = int32(n);
        } else if (arg == "--dpi") {
            const std::string* v = value();
            if (v == nullptr || !parse_dpi(*v, &opt->form.x_dpi, &opt->form.y_dpi))
                return usage_error("--dpi needs X or XxY dots per inch, each from 1 to " +
                                   std::to_string(max_sprite_dpi)),
                       false;
        } else if (arg == "--pixels") {
            const std::string* v = value();
            if (v != nullptr && *v == "as-is")
                opt->form.pixels = pixel_fit::as_is;
            else if (v != nullptr && *v == "keep-shape")
                opt->form.pixels = pixel_fit::keep_shape;
            else
                return usage_error("--pixels needs as-is or keep-shape"), false;
        } else if (arg == "--palette") {
            const std::string* v = value();
            if (v == nullptr)
                return usage_error("--palette needs default or a palette or sprite file"), false;
            // Only the exact word "default" means the standard palette; a file of that name can be
            // given as "./default".
            opt->form.palette = *v == "default" ? palette_choice::standard : palette_choice::given;
            // Kept for "default" too, but read after the loop only if the last --palette asked for
            // a file.
            palette_file = *v;
        } else if (arg == "--dither") {
            opt->form.dither = true;
        } else if (arg == "--format") {
            const std::string* v = value();
            const sprite_type_facts* type = v != nullptr ? rgb_type_named(*v) : nullptr;
            if (type == nullptr)
                return usage_error("--format needs " + rgb_type_names() +
                                   " (the bits of alpha or transfer, blue, green and red)"),
                       false;
            opt->form.rgb_type = type->type;
        } else if (arg == "--alpha" || arg == "--alpha-mask") {
            // In the pixels where RISC OS 5 holds it there, unless asked
            // for the mask every RISC OS since 3.5 with alpha reads.
            opt->form.alpha = true;
            // Both options turn alpha on and differ only in where it goes; if both are given, the
            // last one decides.
            opt->form.alpha_in_pixels = arg == "--alpha";
        } else if (arg == "--force") {
            opt->force = true;
        } else if (arg == "--max-memory") {
            const std::string* v = value();
            if (v == nullptr || !parse_max_memory(v->c_str(), &opt->max_memory))
                return usage_error(max_memory_usage()), false;
        } else {
            return usage_error("unknown option " + arg), false;
        }
    }
    if (opt->form.palette == palette_choice::given) {
        // A sprite file as large as the offsets reach, within the memory
        // allowed, wherever --max-memory stands.
        const uint64 most =
            opt->max_memory != 0 && opt->max_memory < most_input_bytes ? opt->max_memory : most_input_bytes;
        if (result r = read_palette_file(palette_file, most, &opt->form.given); r.what != outcome::ok)
            return usage_error("--palette " + palette_file + ": " + r.detail), false;
    }
    // Options may come in any order, so combinations that do not go together can be judged only
    // now, with the palette loaded as well.
    if (const std::string problem = form_problem(opt->form); !problem.empty())
        return usage_error(problem), false;
    *code = exit_ok;
    return true;
}

// Appends to `out` as it goes, so after a failure it may still hold sprites of earlier inputs,
// which the caller must not write. Names are compared in pairs across everything in `out`, so two
// sprites of one copied file can clash just as two inputs can.
int make_inputs(const making_options& opt, const std::vector<std::string>& inputs,
                std::vector<made_sprite>* out)
{
    if (!opt.name.empty() && inputs.size() != 1)
        return usage_error("--name names the sprite of a single input");
    for (const std::string& in : inputs) {
        // Declared inside the loop so that an input's bytes are freed before the next is read; the
        // sprites made from it hold bytes of their own.
        whole_input file;
        if (result r = read_input_file(in, &file, wait_notice(in, "waiting for a program to write into it"));
            r.what != outcome::ok)
            return say(r);
        if (!file.not_sprites.empty())
            return say(fail(outcome::unreadable, in,
                            "neither a PNG image nor a sprite file whole enough to copy (" +
                                file.not_sprites + ")"));
        // The choice rests on what reading the file found, not on its ending: a PNG image without
        // ".png" is still made into a sprite.
        const int code = file.png ? make_from_png(opt, in, file.bytes, out)
                                  : copy_from_sprite_file(opt, in, file.bytes, out);
        if (code != exit_ok) return code;
    }
    // Names are one to RISC OS whatever their case: a second of a name
    // would hide the first.
    for (size_t i = 0; i < out->size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (same_sprite_name((*out)[i].name, (*out)[k].name))
                return usage_error((*out)[k].from + " and " + (*out)[i].from + " both give a sprite named " +
                                   printable_name((*out)[i].name) + "; nothing was written");
    return exit_ok;
}

// The returned function keeps its own copy of `file` but only the pointer `why`, so that text must
// outlive it; the callers here pass string literals.
std::function<void()> wait_notice(const std::string& file, const char* why)
{
    return [file, why] { std::fprintf(stderr, "riscos-sprite: %s: %s\n", file.c_str(), why); };
}

// Works in two steps, each with its own message: opening, which may wait for another program's
// change, and then the question whether this user may change the file, which `force` bears on.
int open_for_change(const std::string& file, bool force, bool may_be_new, EditedFile* edit)
{
    edit_rules rules;
    rules.may_be_new = may_be_new;
    rules.waiting = wait_notice(file, "waiting for another program to finish changing it");
    if (result r = edit->Open(file, rules); r.what != outcome::ok) return say(r);
    if (result r = edit->MayChange(force, "--force changes it all the same"); r.what != outcome::ok)
        return say(r);
    return exit_ok;
}

int write_area(const sprite_area& area, const std::string& path, EditedFile* edit)
{
    if (result r = write_sprite_file(area, path, edit,
                                     wait_notice(path, "waiting for a program to read from it"), true);
        r.what != outcome::ok)
        return say(r);
    return exit_ok;
}
