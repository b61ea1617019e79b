// SPDX-License-Identifier: MIT
#include "identify_command.h"

#include <cstdio>
#include <cstring>

#include <File.h>

#include "command_line.h"
#include "decode.h"
#include "sprite_file.h"
#include "sprite_info.h"
#include "sprite_source.h"

namespace {

// What the add-on says of the sprite of `stream`; for one it reads only as
// the host re-lays it, its size, true depth and mask in the same words
// and what its mode word says.
std::string identified(BPositionIO& stream, translator_info& info, const sprite_extent& extent)
{
    info.name[sizeof info.name - 1] = '\0';
    unsigned char bytes[SPRITE_HEADER_SIZE];
    spr_hdr h;
    if (stream.ReadAt(0, bytes, sizeof bytes) != ssize_t(sizeof bytes) ||
        !read_sprite_header(bytes, sizeof bytes, &h))
        return info.name;
    const std::string word = describe_mode_word(h.mode);
    if (word.empty()) return info.name;
    return "RiscOSSprite " + std::to_string(extent.width) + "x" + std::to_string(extent.height) + " " +
           std::to_string(extent.bpp) + "bpp " + (h.mask_offset != h.image_offset ? "(+Mask) " : "") + "[" +
           word + "]";
}

// Every sprite of each file, one line each, read from the file as each
// is identified.
int identify_all(const options& opt, const AddOn& translator)
{
    int code = exit_ok;
    for (const std::string& name : opt.args) {
        SpriteSource source;
        if (const result r = source.Open(name); r.what != outcome::ok) {
            std::fprintf(stderr, "%s\n", r.message.c_str());
            code = exit_failed;
            continue;
        }
        const std::string walk_error =
            source
                .Walk([&](const sprite_entry& sprite) {
                    OneSpriteIO stream(source, sprite);
                    translator_info info;
                    sprite_extent extent;
                    const std::string label = source.Label(sprite);
                    const result r = sprite_extent_of(translator, stream, label, &extent, &info);
                    if (r.what == outcome::ok) {
                        std::printf("%s: %s\n", label.c_str(), identified(stream, info, extent).c_str());
                    } else {
                        std::printf("%s\n", r.message.c_str());
                        code = exit_failed;
                    }
                    return true;
                })
                .message;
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
    *listed = 0;
    if (source.Open(name).what != outcome::ok) return 0;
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

} // namespace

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
        std::printf("%s: %s\n", name.c_str(), identified(file, info, extent).c_str());
    }
    return code;
}
