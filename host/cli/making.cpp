// SPDX-License-Identifier: MIT
#include "making.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "convert.h"
#include "file_commands.h"
#include "output_file.h"
#include "palette_file.h"
#include "png_picture.h"
#include "sprite_file.h"

namespace {

bool parse_number(const std::string& text, long low, long high, long* out)
{
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || n < low || n > high) return false;
    *out = n;
    return true;
}

bool parse_dpi(const std::string& text, uint32* x, uint32* y)
{
    const size_t by = text.find('x');
    long a, b;
    if (!parse_number(text.substr(0, by), 1, max_sprite_dpi, &a)) return false;
    b = a;
    if (by != std::string::npos && !parse_number(text.substr(by + 1), 1, max_sprite_dpi, &b)) return false;
    *x = uint32(a);
    *y = uint32(b);
    return true;
}

// A palette from a RISC OS palette file (VDU 19 sequences) or a sprite
// file's first sprite; false with why.
bool read_palette_file(const std::string& path, std::vector<rgb_triple>* colours, std::string* why)
{
    std::vector<unsigned char> data;
    return read_whole_file(path, &data, why) && read_palette_bytes(data.data(), data.size(), colours, why);
}

// The file's name without its folder and a ".png" ending.
std::string stem_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.size() > 4 && ::strcasecmp(base.c_str() + base.size() - 4, ".png") == 0)
        base.resize(base.size() - 4);
    return base;
}

int say(const result& r)
{
    std::fprintf(stderr, "%s\n", r.message.c_str());
    return exit_code_of(r.what);
}

int make_from_png(const making_options& opt, const std::string& in, const std::vector<unsigned char>& data,
                  std::vector<made_sprite>* out)
{
    std::string name, why;
    const std::string wanted = opt.name.empty() ? stem_of(in) : opt.name;
    if (!sprite_name_of(wanted, &name, &why))
        return usage_error(in + ": " + why + (opt.name.empty() ? "; give --name, or rename the file" : ""));
    uint32 width, height;
    if (result r = png_size(data.data(), data.size(), in, &width, &height); r.what != outcome::ok)
        return say(r);
    // Refused before the pixels are decoded: the form's least depth already
    // takes more than the format's offsets reach.
    const uint64 least = sprite_size_of(width, height, least_depth_of(opt.form), 0, sprite_mask::none);
    if (least > max_sprite_bytes)
        return say(fail(outcome::too_large, in,
                        std::to_string(width) + " x " + std::to_string(height) + " pixels would take " +
                            std::to_string(least) + " bytes or more, beyond a sprite file's 32-bit offsets"));
    picture pic;
    if (result r = read_png_picture(data.data(), data.size(), in, &pic); r.what != outcome::ok) return say(r);
    sprite_image sprite;
    if (result r = make_sprite(pic, opt.form, name, in, &sprite); r.what != outcome::ok) return say(r);
    made_sprite made{name, {}, in, describe_sprite(sprite)};
    if (!write_sprite(sprite, &made.bytes, &why)) return say(fail(outcome::too_large, in, why));
    out->push_back(std::move(made));
    return exit_ok;
}

int copy_from_sprite_file(const making_options& opt, const std::string& in,
                          const std::vector<unsigned char>& data, std::vector<made_sprite>* out)
{
    sprite_area area;
    std::string why;
    if (!split_sprite_file(data.data(), data.size(), &area, &why))
        return say(fail(outcome::unreadable, in,
                        "neither a PNG image nor a sprite file whole enough to copy (" + why + ")"));
    if (area.sprites.empty())
        return say(fail(outcome::unreadable, in, "a sprite file that holds no sprites"));
    if (!opt.name.empty() && area.sprites.size() != 1)
        return usage_error("--name names one sprite; " + in + " holds " +
                           std::to_string(area.sprites.size()));
    for (auto& bytes : area.sprites) {
        made_sprite made{name_of_sprite(bytes), std::move(bytes), in, {}};
        if (!opt.name.empty()) {
            if (!sprite_name_of(opt.name, &made.name, &why)) return usage_error(why);
            set_sprite_name(&made.bytes, made.name);
        }
        out->push_back(std::move(made));
    }
    return exit_ok;
}

} // namespace

int usage_error(const std::string& why)
{
    std::fprintf(stderr, "riscos-sprite: %s\nTry 'riscos-sprite --help'.\n", why.c_str());
    return exit_usage;
}

bool parse_making_options(const std::vector<std::string>& args, making_options* opt, int* code)
{
    *code = exit_usage;
    bool options_end = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        long n;
        if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
            opt->args.push_back(arg);
        } else if (arg == "--") {
            options_end = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(file_commands_usage, stdout);
            *code = exit_ok;
            return false;
        } else if (arg == "--name") {
            const std::string* v = value();
            if (v == nullptr) return usage_error("--name needs a sprite name"), false;
            opt->name = *v;
        } else if (arg == "--depth") {
            const std::string* v = value();
            if (v == nullptr || !parse_number(*v, 1, 32, &n) ||
                (n != 1 && n != 2 && n != 4 && n != 8 && n != 16 && n != 32))
                return usage_error("--depth needs 1, 2, 4, 8, 16 or 32"), false;
            opt->form.depth = uint32(n);
        } else if (arg == "--mode") {
            const std::string* v = value();
            if (v == nullptr || !parse_number(*v, 0, 28, &n) || bpp_of_mode[n] < 0)
                return usage_error("--mode needs a screen mode from 0 to 28 with a depth (not 3, 7 or 22)"),
                       false;
            opt->form.mode = int32(n);
        } else if (arg == "--dpi") {
            const std::string* v = value();
            if (v == nullptr || !parse_dpi(*v, &opt->form.x_dpi, &opt->form.y_dpi))
                return usage_error("--dpi needs X or XxY dots per inch, each from 1 to " +
                                   std::to_string(max_sprite_dpi)),
                       false;
        } else if (arg == "--palette") {
            const std::string* v = value();
            if (v == nullptr)
                return usage_error("--palette needs default or a palette or sprite file"), false;
            if (*v == "default") {
                opt->form.palette = palette_choice::standard;
            } else {
                std::string why;
                if (!read_palette_file(*v, &opt->form.given, &why))
                    return usage_error("--palette " + *v + ": " + why), false;
                opt->form.palette = palette_choice::given;
            }
        } else if (arg == "--dither") {
            opt->form.dither = true;
        } else if (arg == "--alpha") {
            opt->form.alpha = true;
        } else {
            return usage_error("unknown option " + arg), false;
        }
    }
    if (const std::string problem = form_problem(opt->form); !problem.empty())
        return usage_error(problem), false;
    *code = exit_ok;
    return true;
}

int make_inputs(const making_options& opt, const std::vector<std::string>& inputs,
                std::vector<made_sprite>* out)
{
    if (!opt.name.empty() && inputs.size() != 1)
        return usage_error("--name names the sprite of a single input");
    for (const std::string& in : inputs) {
        std::vector<unsigned char> data;
        std::string why;
        if (!read_whole_file(in, &data, &why)) return say(fail(outcome::unreadable, in, why));
        const int code = is_png(data.data(), data.size()) ? make_from_png(opt, in, data, out)
                                                          : copy_from_sprite_file(opt, in, data, out);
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

int write_area(const sprite_area& area, const std::string& path)
{
    std::vector<unsigned char> bytes;
    std::string why;
    if (!join_sprite_file(area, &bytes, &why)) return say(fail(outcome::too_large, path, why));
    OutputFile file;
    if (const int error = file.Open(path))
        return say(fail(outcome::write_failed, path, std::strerror(error)));
    if (file.Stream().Write(bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        const int error = file.Stream().LastErrno();
        return say(fail(outcome::write_failed, path, std::strerror(error != 0 ? error : EIO)));
    }
    if (const int error = file.Commit()) return say(fail(outcome::write_failed, path, std::strerror(error)));
    return exit_ok;
}
