// SPDX-License-Identifier: MIT
// The hosts that need nothing but the build: the command line, which
// writes PNG images and the add-on's raw bitmap stream, the host library
// in process, and the C interface.
#include "read_hosts.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include <GraphicsDefs.h>
#include <gtest/gtest.h>

#include "addon.h"
#include "decode.h"
#include "mirvane.h"
#include "settings_override.h"
#include "sprite_source.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// riscos-sprite: the build's, or $MIRVANE_RISCOS_SPRITE (an unpacked
// package's).
std::string cli_path()
{
    const char* given = std::getenv("MIRVANE_RISCOS_SPRITE");
    // A variable that is set but empty counts as unset, so the build's own command is run.
    return given != nullptr && given[0] != '\0' ? given : translate_path;
}

// The add-on's bitmap stream in B_RGBA32 as RGBA. Its pixels are B, G, R
// and a byte that is 0 for a pixel that shows; one that does not is the
// transparent magic value.
std::string stream_rgba(const bytes& stream, sprite_read* r)
{
    // The size is tested before any field is read, because the header's fields lie in the first 32
    // bytes. Every failure here returns words for the read's error; width, height or pixels may
    // already be filled in by then, so the error decides.
    if (stream.size() < 32 || be32_at(stream, 0) != 0x62697473) return "no bitmap stream";
    // The bounds name the last column and row, not the count: a picture of 9 x 3 pixels has 8.0
    // and 2.0 here, hence the added one.
    r->width = uint32_t(be_float_at(stream, 12)) + 1;
    r->height = uint32_t(be_float_at(stream, 16)) + 1;
    const uint32_t row_bytes = be32_at(stream, 20);
    if (be32_at(stream, 24) != B_RGBA32) return "colour space " + std::to_string(be32_at(stream, 24));
    // Rows may be longer than their pixels but not shorter, and the announced length must agree
    // with the real one: 3 x 2 pixels in rows of 16 bytes announce 32 bytes in a stream of 64. The
    // loops below index by these numbers.
    if (row_bytes < r->width * 4 || be32_at(stream, 28) != row_bytes * r->height ||
        stream.size() != 32 + size_t(row_bytes) * r->height)
        return "a stream of " + std::to_string(stream.size()) + " bytes";
    for (uint32_t y = 0; y < r->height; ++y)
        for (uint32_t x = 0; x < r->width; ++x) {
            // Rows start row_bytes apart, so padding is stepped over: with 3 pixels in rows of 16
            // bytes, pixel 2 of row 1 is at 32 + 16 + 8 = 56.
            const uint8_t* p = &stream[32 + size_t(y) * row_bytes + size_t(x) * 4];
            // Put together byte by byte, lowest first, so the comparison does not depend on the
            // machine's byte order.
            const uint32_t word =
                uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            // The magic value is looked for before the fourth byte is judged, so a hidden pixel is
            // never taken for a malformed one. A shown pixel of bytes 10, 20, 30, 0 comes out as
            // 30, 20, 10, 255.
            if (word == B_TRANSPARENT_MAGIC_RGBA32)
                r->rgba.insert(r->rgba.end(), {0, 0, 0, 0});
            else if (p[3] != 0)
                return "pixel " + std::to_string(x) + "," + std::to_string(y) +
                       " neither shows nor is hidden";
            else
                r->rgba.insert(r->rgba.end(), {p[2], p[1], p[0], 255});
        }
    return {};
}

// Fills the read from one written file. Whatever goes wrong lands in the read's error, which stays
// empty on success.
void read_output(const std::string& file, host_kind kind, sprite_read* r)
{
    const bytes data = read_file(file);
    if (kind == host_kind::stream) {
        r->error = stream_rgba(data, r);
        return;
    }
    rgba_image png;
    if (!decode_png(data, &png)) {
        r->error = "no PNG image";
        return;
    }
    r->width = png.width;
    r->height = png.height;
    r->rgba = png.pixels;
}

// `convert --all` of the file, every sprite as BASE-INDEX-NAME, and
// `convert` of its first sprite alone: PNG images, or the raw stream.
std::vector<sprite_read> cli_reads(host_kind kind, const std::string& path,
                                   const std::vector<uint32_t>& sprites)
{
    const std::string format = kind == host_kind::rgba ? "png" : "bits";
    TempDir dir;
    const std::string all = dir / "all";
    fs::create_directory(all);
    // The exit code is not looked at: which sprites were written is judged one by one from the
    // folder.
    const run_result every =
        run({cli_path(), "convert", "--all", "--format", format, "--space", "rgba32", "-d", all, path});
    std::string base = fs::path(path).filename();
    // Only the last suffix goes, so "a.b.spr" gives "a.b"; a name without a dot stays whole, as
    // substr takes npos for the full length.
    base = base.substr(0, base.rfind('.'));
    std::map<uint32_t, std::string> written;
    for (const auto& entry : fs::directory_iterator(all)) {
        const std::string leaf = entry.path().filename();
        // The index follows the base and its hyphen, and stoul stops at the next hyphen:
        // "mode-28-0-name.png" with base "mode-28" gives 0. Counting from the base's length keeps
        // a number within the base from being taken for the index.
        if (leaf.rfind(base + "-", 0) == 0)
            written[uint32_t(std::stoul(leaf.substr(base.size() + 1)))] = entry.path();
    }
    std::vector<sprite_read> out;
    for (const uint32_t s : sprites) {
        sprite_read r{"convert --all", s, {}, 0, 0, {}};
        // The words are those of the whole run, so a sprite that is missing may carry what was
        // said of another.
        if (written.count(s) == 0)
            r.error = every.err.empty() ? "not written" : every.err;
        else
            read_output(written[s], kind, &r);
        out.push_back(r);
    }
    for (const uint32_t s : sprites) {
        // This way shows the first sprite alone, so it is tried only when sprite 0 was asked for.
        if (s != 0) continue;
        const std::string first = dir / ("first." + format);
        // No --format is given here; only the suffix of the output's name, png or bits, tells the
        // two kinds apart.
        const run_result one = run({cli_path(), "convert", "--space", "rgba32", path, first});
        sprite_read r{"convert", 0, {}, 0, 0, {}};
        if (one.exit_code != 0)
            r.error = one.err;
        else
            read_output(first, kind, &r);
        out.push_back(r);
    }
    return out;
}

// Each sprite handed to decode_to_rgba as a one-sprite file read from
// where it lies, with the extent identifying announces.
std::vector<sprite_read> library_reads(const std::string& path, const std::vector<uint32_t>& sprites)
{
    SpriteSource source;
    const result open = source.Open(path);
    const bool opened = open.what == outcome::ok;
    const sprite_list list = source.List();
    std::vector<sprite_read> out;
    for (const uint32_t s : sprites) {
        sprite_read r{"decode_to_rgba", s, {}, 0, 0, {}};
        const std::string label = path + "[" + std::to_string(s) + "]";
        if (!opened || s >= list.sprites.size()) {
            // A file that does not open still gives a read for each sprite asked for, so the test
            // sees a reason for each.
            r.error = opened ? list.error.message : open.detail;
            out.push_back(r);
            continue;
        }
        OneSpriteIO identified(source, list.sprites[s]);
        sprite_extent extent;
        const result e = sprite_extent_of(full_colour_addon(), identified, label, &extent);
        // Decoding gets a reader of its own, so it does not start from wherever identifying left
        // the first one.
        OneSpriteIO decoded(source, list.sprites[s]);
        rgba_bitmap image;
        const result d = decode_to_rgba(full_colour_addon(), decoded, label, &image);
        if (e.what != outcome::ok || d.what != outcome::ok) {
            r.error = e.what != outcome::ok ? e.message : d.message;
        } else if (extent.width != image.width || extent.height != image.height) {
            // A size that differs from the announced one fails the read, even though both calls
            // succeeded.
            r.error = "identified as " + std::to_string(extent.width) + " x " + std::to_string(extent.height);
        } else {
            r.width = image.width;
            r.height = image.height;
            r.rgba = image.pixels;
        }
        out.push_back(r);
    }
    return out;
}

std::string taken(mirvane_error* error)
{
    // The words are copied into a string before the error that holds them is freed; the other
    // order would read freed memory. The caller's pointer is dead afterwards.
    const std::string words = error != nullptr ? mirvane_error_message(error) : "no words";
    mirvane_error_free(error);
    return words;
}

// The file opened by its path and from its bytes, each sprite decoded.
std::vector<sprite_read> c_reads(const std::string& path, const std::vector<uint32_t>& sprites)
{
    // Declared outside the loop so that the bytes outlive the file opened from them, up to its
    // mirvane_close.
    const bytes data = read_file(path);
    std::vector<sprite_read> out;
    for (const bool by_path : {true, false}) {
        const char* way = by_path ? "by path" : "from bytes";
        mirvane_file* file = nullptr;
        mirvane_error* error = nullptr;
        const int opened = by_path ? mirvane_open(path.c_str(), &file, &error)
                                   : mirvane_open_bytes(data.data(), data.size(), &file, &error);
        const std::string why = opened == MIRVANE_OK ? "" : taken(error);
        for (const uint32_t s : sprites) {
            // When opening failed, its reason is already in each read, and the empty branch below
            // leaves it there.
            sprite_read r{way, s, why, 0, 0, {}};
            mirvane_sprite info;
            if (opened != MIRVANE_OK) {
            } else if (mirvane_sprite_info(file, s, &info, &error) != MIRVANE_OK) {
                r.error = taken(error);
            } else {
                // The caller provides the buffer, so its size comes from the sprite's info first.
                // Widening before multiplying keeps a large picture from wrapping at 32 bits.
                r.rgba.assign(size_t(info.width) * info.height * 4, 0);
                if (mirvane_decode_rgba(file, s, r.rgba.data(), 0, r.rgba.size(), &error) != MIRVANE_OK) {
                    r.error = taken(error);
                } else {
                    r.width = info.width;
                    r.height = info.height;
                }
            }
            out.push_back(r);
        }
        mirvane_close(file);
    }
    return out;
}

} // namespace

const AddOn& full_colour_addon()
{
    // Loaded on the first call and never deleted, so references to it hold until the process ends.
    static const AddOn* once = [] {
        auto* addon = new AddOn;
        const int32 space = B_RGBA32;
        // An ASSERT would not compile in a function that returns a value. A failed load is charged
        // to the test that first asks, and later callers get the same object.
        EXPECT_EQ(load_addon_in_space(addon_path, &space, addon).message, "");
        return addon;
    }();
    return *once;
}

// GoogleTest finds this by its name and argument type, and prints a parameter's name instead of
// its raw bytes.
void PrintTo(const read_host& host, std::ostream* out)
{
    *out << host.name;
}

std::vector<read_host> read_hosts()
{
    using namespace std::placeholders;
    // Binding the kind leaves a function of path and sprites, so one cli_reads serves two hosts.
    std::vector<read_host> hosts = {
        {"command_line_png", host_kind::rgba, true, std::bind(cli_reads, host_kind::rgba, _1, _2), {}},
        {"command_line_stream", host_kind::stream, true, std::bind(cli_reads, host_kind::stream, _1, _2), {}},
        {"host_library", host_kind::rgba, true, library_reads, {}},
        {"c_interface", host_kind::rgba, true, c_reads, {}},
    };
#ifdef MIRVANE_READ_PIXBUF
    hosts.push_back(pixbuf_host());
#else
    // The reader is left empty, and calling it would throw std::bad_function_call; `absent` makes
    // the test's SetUp skip first. The host stays listed, so its tests show as skipped.
    hosts.push_back({"gdk_pixbuf", host_kind::rgba, false, {}, "the gdk-pixbuf loader is not built"});
#endif
#ifdef MIRVANE_READ_QT
    hosts.push_back(qt_host());
#else
    hosts.push_back({"qt", host_kind::rgba, false, {}, "the Qt plugin is not built"});
#endif
#ifdef MIRVANE_READ_WINDOW
    hosts.push_back(window_host());
#else
    hosts.push_back({"window", host_kind::rgba, true, {}, "the window is not built"});
#endif
    return hosts;
}
