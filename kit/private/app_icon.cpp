// SPDX-License-Identifier: MIT
#include "app_icon.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include <spng.h>

namespace kit {

namespace {

// Turns an application signature into a lower-case name and looks for a PNG of that name in a list
// of data folders. load_app_icon builds the list, program's own folder first, and hands candidate
// paths to decode until one yields pixels. Failure at any stage is an empty app_icon, so a missing
// file and an unusable one both just move the search on.
const char icon_subdir[] = "/icons/hicolor/48x48/apps/";
const char default_data_dirs[] = "/usr/local/share:/usr/share";
// An icon larger than this is not one.
constexpr uint32_t largest_icon = 256;
constexpr int alpha_shift = 24, red_shift = 16, green_shift = 8;

struct SpngContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// The icon's fields are filled in after the last check, so a failed return leaves argb empty,
// which load_app_icon takes as "try the next folder".
app_icon decode(const std::string& path)
{
    app_icon icon;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return icon;
    // Declared after the file, so it is destroyed first: the context reads from that FILE.
    std::unique_ptr<spng_ctx, SpngContextDeleter> ctx(spng_ctx_new(0));
    spng_ihdr ihdr{};
    size_t size = 0;
    if (!ctx || spng_set_png_file(ctx.get(), file.get()) != 0 || spng_get_ihdr(ctx.get(), &ihdr) != 0 ||
        ihdr.width == 0 || ihdr.height == 0 || ihdr.width > largest_icon || ihdr.height > largest_icon ||
        spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0)
        return icon;
    std::vector<unsigned char> rgba(size);
    // SPNG_DECODE_TRNS turns a PNG's tRNS transparency into alpha, so such images come out right
    // too.
    if (spng_decode_image(ctx.get(), rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) return icon;
    const size_t pixels = size_t(ihdr.width) * ihdr.height;
    if (size != pixels * 4) return icon;
    icon.argb.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char* p = &rgba[i * 4];
        // Bytes in memory are R, G, B, A; 10 20 30 FF (hex) becomes 0xFF102030.
        icon.argb[i] =
            uint32(p[3]) << alpha_shift | uint32(p[0]) << red_shift | uint32(p[1]) << green_shift | p[2];
    }
    icon.width = int(ihdr.width);
    icon.height = int(ihdr.height);
    return icon;
}

std::string program_dir()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    // readlink writes no terminating null, so the length has to come from its result.
    std::string path(buffer, size_t(n));
    return path.substr(0, path.find_last_of('/'));
}

} // namespace

std::string app_name(const std::string& signature)
{
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0: the whole signature is
    // kept.
    std::string name = signature.substr(signature.find_last_of('/') + 1);
    const std::string vendor_prefix = "x-vnd.";
    if (name.compare(0, vendor_prefix.size(), vendor_prefix) == 0) name.erase(0, vendor_prefix.size());
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return name;
}

app_icon load_app_icon(const std::string& signature)
{
    const std::string name = app_name(signature);
    if (name.empty() || name.find('.') == 0) return {};
    std::vector<std::string> dirs;
    const std::string beside = program_dir();
    if (!beside.empty()) dirs.push_back(beside + "/../share");
    const char* env = std::getenv("XDG_DATA_DIRS");
    std::string list = env != nullptr && *env != '\0' ? env : default_data_dirs;
    // Empty entries are skipped: "/a::/b" gives "/a" and "/b". The last entry has no colon, so its
    // end is the list's size, and the next step passes it and ends the loop.
    for (size_t at = 0; at <= list.size();) {
        const size_t colon = std::min(list.find(':', at), list.size());
        if (colon > at) dirs.push_back(list.substr(at, colon - at));
        at = colon + 1;
    }
    for (const std::string& dir : dirs) {
        app_icon icon = decode(dir + icon_subdir + name + ".png");
        if (!icon.argb.empty()) return icon;
    }
    return {};
}

} // namespace kit
