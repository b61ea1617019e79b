// SPDX-License-Identifier: MIT
// GIMP 2.10 with the plug-in, headless (`gimp -i -b` and Script-Fu), its
// profile a folder of the tests' own that names the built plug-in in its
// gimprc: the read table's files (tests/read) opened with the pixels it
// says an RGBA host shows, and real sprite files with the pixels, alpha
// and names the command line gives, exported again with pixels equal;
// icons made in modes 12 and 20 as `riscos-sprite create` makes them;
// files known by their bytes; refusals told in GIMP's words with nothing
// written. Each test is one GIMP run with all of its checks in one batch;
// the read table and the real files share theirs.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "read_table.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const char* const gimp_path = "/usr/bin/gimp";

// The folder that holds the plug-in's own: the build's, or
// $MIRVANE_GIMP_PLUGINS (the package test names the unpacked package's).
std::string plugins_folder()
{
    const char* given = std::getenv("MIRVANE_GIMP_PLUGINS");
    return given != nullptr && given[0] != '\0' ? given : MIRVANE_GIMP_PLUGINS;
}

// `text` as a Script-Fu string literal.
std::string scheme_string(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// What every batch may call: lines of words written to a report file, and
// a sheet. GIMP starts a plug-in for every file it opens or saves, which
// takes a while, so the layers of every file opened are copied into one
// sheet, one below the other, saved as one PNG at the end; a line for
// each image and layer says where (TAG the file's, Y the layer's top
// row): "image TAG TYPE XDPI YDPI COLOURS", "layer TAG Y WIDTH HEIGHT
// TYPE NAME".
const char* const batch_library = R"scheme(
(define (say port . words)
  (for-each (lambda (w) (display (if (number? w) (number->string w) w) port) (display " " port)) words)
  (newline port))
(define report-port #f)
(define (report-start txt) (set! report-port (open-output-file txt)))
(define (report . words) (apply say report-port words))
(define (report-end) (close-output-port report-port))
(define sheet (car (gimp-image-new 1 1 RGB)))
(define sheet-y 0)
(define (sheet-add img tag)
  (let ((res (gimp-image-get-resolution img)))
    (report "image" tag (car (gimp-image-base-type img)) (car res) (cadr res)
         (/ (car (gimp-image-get-colormap img)) 3))
    (for-each
     (lambda (layer)
       (let ((copy (car (gimp-layer-new-from-drawable layer sheet)))
             (height (car (gimp-drawable-height layer))))
         (gimp-image-insert-layer sheet copy 0 0)
         (if (= (car (gimp-drawable-has-alpha copy)) 0) (gimp-layer-add-alpha copy))
         (gimp-layer-set-offsets copy 0 sheet-y)
         (report "layer" tag sheet-y (car (gimp-drawable-width layer)) height
              (car (gimp-drawable-type layer)) (car (gimp-item-get-name layer)))
         (set! sheet-y (+ sheet-y height))))
     (vector->list (cadr (gimp-image-get-layers img))))))
(define (sheet-finish png)
  (report-end)
  (if (> sheet-y 0)
      (begin
        (gimp-image-resize-to-layers sheet)
        (file-png-save2 RUN-NONINTERACTIVE sheet (car (gimp-image-merge-visible-layers sheet CLIP-TO-IMAGE))
                        png png 0 1 0 0 0 0 0 0 1))))
; A file opened and put on the sheet, and exported again as OUT when given.
(define (open-describe path tag out)
  (let ((img (car (gimp-file-load RUN-NONINTERACTIVE path path))))
    (sheet-add img tag)
    (if out
        (gimp-file-save RUN-NONINTERACTIVE img (vector-ref (cadr (gimp-image-get-layers img)) 0) out out))
    (gimp-image-delete img)))
; A square icon drawn as a user would: a white frame and a red disc on a
; transparent ground, the layer named "!myapp", saved as PNG too.
(define (make-icon png)
  (let* ((img (car (gimp-image-new 34 34 RGB)))
         (layer (car (gimp-layer-new img 34 34 RGBA-IMAGE "!myapp" 100 LAYER-MODE-NORMAL))))
    (gimp-image-insert-layer img layer 0 0)
    (gimp-context-set-antialias FALSE)
    (gimp-context-set-foreground '(255 255 255))
    (gimp-image-select-rectangle img CHANNEL-OP-REPLACE 0 0 34 34)
    (gimp-image-select-rectangle img CHANNEL-OP-SUBTRACT 2 2 30 30)
    (gimp-drawable-edit-fill layer FILL-FOREGROUND)
    (gimp-context-set-foreground '(221 0 0))
    (gimp-image-select-ellipse img CHANNEL-OP-REPLACE 7 7 20 20)
    (gimp-drawable-edit-fill layer FILL-FOREGROUND)
    (gimp-selection-none img)
    (file-png-save2 RUN-NONINTERACTIVE img layer png png 0 1 0 0 0 0 0 0 1)
    (list img layer)))
; The image the commands of a test share.
(define current #f)
; An image of 8 x 8 layers named NAMES, each of one colour, the first on
; top.
(define (make-layers . names)
  (let ((img (car (gimp-image-new 8 8 RGB))))
    (for-each (lambda (name)
                (let ((layer (car (gimp-layer-new img 8 8 RGBA-IMAGE name 100 LAYER-MODE-NORMAL))))
                  (gimp-image-insert-layer img layer 0 -1)
                  (gimp-context-set-foreground '(0 68 153))
                  (gimp-drawable-edit-fill layer FILL-FOREGROUND)))
              (reverse names))
    img))
; Every pixel of the image's first layer a colour of its own.
(define (colour-every-pixel img)
  (let ((layer (vector-ref (cadr (gimp-image-get-layers img)) 0)))
    (let loop ((i 0))
      (if (< i 64)
          (begin
            (gimp-drawable-set-pixel layer (modulo i 8) (quotient i 8) 4
                                     (vector (* i 4) (- 255 (* i 3)) 17 255))
            (loop (+ i 1)))))))
; Exports `img` with the plug-in's parameters.
(define (export img file . options)
  (apply file-riscos-sprite-save
         (append (list RUN-NONINTERACTIVE img (vector-ref (cadr (gimp-image-get-layers img)) 0) file file)
                 options)))
)scheme";

// One profile for every run of the program, made by GIMP at its first
// start, with a gimprc beside it. GIMP asks every plug-in on its path what
// it offers at that start, so the path holds only the built plug-in's
// folder and the two of GIMP's that the tests call: Script-Fu and PNG (an
// installed copy of the plug-in stays out of it too).
class GimpProfile {
  public:
    GimpProfile()
    {
        const fs::path own = fs::path(home.Path()) / "plug-ins";
        fs::create_directories(own);
        for (const char* plugin : {"script-fu", "file-png"})
            fs::create_directory_symlink(fs::path(MIRVANE_GIMP_SYSTEM_PLUGINS) / plugin, own / plugin);
        const std::string gimprc = "(plug-in-path \"" + plugins_folder() + ":" + own.string() + "\")\n";
        write_file(home / "gimprc", bytes(gimprc.begin(), gimprc.end()));
    }
    // GIMP without a display, fonts or data, running `commands` in one
    // batch, each caught so that one failing (GIMP tells why on standard
    // error) leaves the others to run, and quitting.
    run_result Run(const std::vector<std::string>& commands) const
    {
        std::string batch = std::string("(begin ") + batch_library;
        for (const std::string& command : commands)
            batch += "(catch (gimp-message \"a command failed\") " + command + ")\n";
        batch += ")";
        // A plug-in built with the sanitizers holds GEGL's modules, whose
        // allocations LeakSanitizer reports once they are unloaded at exit
        // and cannot name: its leak check is left to the C interface's
        // tests.
        return run({gimp_path, "-i", "-n", "-d", "-f", "--gimprc", home / "gimprc", "-b", batch, "-b",
                    "(gimp-quit 0)"},
                   {"HOME=" + home.Path(), "XDG_CONFIG_HOME=" + home / ".config",
                    "XDG_CACHE_HOME=" + home / ".cache", "XDG_DATA_HOME=" + home / ".local/share",
                    "ASAN_OPTIONS=detect_leaks=0"});
    }

  private:
    TempDir home;
};

const GimpProfile& profile()
{
    static const GimpProfile one;
    return one;
}

bool have_gimp()
{
    return fs::exists(gimp_path);
}

struct layer_line {
    uint32_t top = 0, width = 0, height = 0;
    int type = -1;
    std::string name;
};

struct described {
    int base_type = -1;
    double x_dpi = 0, y_dpi = 0;
    int colours = 0;
    std::vector<layer_line> layers;
};

// The sheet's lines, by the tags of the images.
std::map<std::string, described> read_sheet(const std::string& txt)
{
    std::map<std::string, described> images;
    std::ifstream in(txt);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string what, tag;
        words >> what >> tag;
        described& d = images[tag];
        if (what == "image") {
            words >> d.base_type >> d.x_dpi >> d.y_dpi >> d.colours;
        } else if (what == "layer") {
            layer_line l;
            words >> l.top >> l.width >> l.height >> l.type;
            words.get();
            std::getline(words, l.name);
            if (!l.name.empty() && l.name.back() == ' ') l.name.pop_back();
            d.layers.push_back(l);
        }
    }
    return images;
}

// The layer's rectangle of the sheet.
rgba_image cut(const rgba_image& sheet, const layer_line& layer)
{
    rgba_image out;
    if (layer.width > sheet.width || layer.top + layer.height > sheet.height) return out;
    out.width = layer.width;
    out.height = layer.height;
    for (uint32_t y = 0; y < layer.height; ++y)
        out.pixels.insert(out.pixels.end(), sheet.at(0, layer.top + y),
                          sheet.at(0, layer.top + y) + layer.width * 4);
    return out;
}

// A sprite as `riscos-sprite identify --all` tells it.
struct identified {
    std::string name;
    std::string form; // "34x17 4bpp"
};

// The sprites the command line reads of `file`, in its order.
std::vector<identified> identify_all(const std::string& file)
{
    const run_result r = run({translate_path, "identify", "--all", file});
    std::vector<identified> out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.rfind(": RiscOSSprite ");
        const size_t bracket = line.find("] ", file.size());
        if (at == std::string::npos || bracket == std::string::npos) continue;
        std::istringstream form(line.substr(at + 15));
        std::string size, depth;
        form >> size >> depth;
        out.push_back({line.substr(bracket + 2, at - bracket - 2), size + " " + depth});
    }
    return out;
}

// Every sprite the command line reads of `file` in full colour, in its
// order, from `convert --all` into `dir`.
std::vector<rgba_image> convert_all(const std::string& file, const std::string& dir)
{
    fs::create_directories(dir);
    run({translate_path, "convert", "--all", "--space", "rgba32", "-d", dir, file});
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    std::vector<rgba_image> images;
    for (const std::string& name : names) {
        rgba_image image;
        EXPECT_TRUE(decode_png(read_file(name), &image)) << name;
        images.push_back(image);
    }
    return images;
}

// The pixels agree: alpha everywhere, colour where a pixel shows at all.
::testing::AssertionResult same_pixels(const rgba_image& want, const rgba_image& got)
{
    const auto near = [](uint8_t a, uint8_t b) { return a == b; };
    if (want.width != got.width || want.height != got.height)
        return ::testing::AssertionFailure()
               << got.width << " x " << got.height << ", not " << want.width << " x " << want.height;
    for (uint32_t y = 0; y < want.height; ++y)
        for (uint32_t x = 0; x < want.width; ++x) {
            const uint8_t* w = want.at(x, y);
            const uint8_t* g = got.at(x, y);
            if (w[3] != g[3] || (w[3] != 0 && (!near(w[0], g[0]) || !near(w[1], g[1]) || !near(w[2], g[2]))))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << int(g[0]) << "," << int(g[1]) << ","
                       << int(g[2]) << "," << int(g[3]) << ", not " << int(w[0]) << "," << int(w[1]) << ","
                       << int(w[2]) << "," << int(w[3]);
        }
    return ::testing::AssertionSuccess();
}

// The read table's files and the real sprite files (where the shared
// folder is), opened once in one GIMP run and put on the sheet; the real
// ones exported again.
struct opened_run {
    std::vector<std::string> files;
    std::vector<table_file> table; // the files it opens of the table
    std::vector<table_file> whole_table;
    std::string table_error; // why the table could not be read
    TempDir work;
    run_result gimp;
    std::map<std::string, described> images;
    rgba_image sheet;
};

std::string tag_of(size_t i)
{
    return "f" + std::to_string(i);
}

std::string table_tag_of(size_t i)
{
    return "t" + std::to_string(i);
}

const opened_run& opened_files()
{
    static opened_run* once = [] {
        auto* r = new opened_run;
        if (have_real_sprites())
            for (const auto& entry : fs::directory_iterator(sprites_dir))
                if (entry.path().extension() == ".spr") r->files.push_back(entry.path());
        std::sort(r->files.begin(), r->files.end());
        // GIMP starts its plug-in for every file it opens: of the table,
        // the files of several sprites, which hold every picture of the
        // files of one.
        std::vector<table_file> table;
        if (read_table(read_table_dir(), &table, &r->table_error))
            for (const table_file& file : table)
                if (file.rows.size() > 1) r->table.push_back(file);
        r->whole_table = table;
        std::vector<std::string> commands = {"(report-start " + scheme_string(r->work / "sheet.txt") + ")"};
        for (size_t i = 0; i < r->files.size(); ++i)
            commands.push_back("(open-describe " + scheme_string(r->files[i]) + " " +
                               scheme_string(tag_of(i)) + " " +
                               scheme_string(r->work / (tag_of(i) + ".spr")) + ")");
        for (size_t i = 0; i < r->table.size(); ++i)
            commands.push_back("(open-describe " + scheme_string(r->table[i].path) + " " +
                               scheme_string(table_tag_of(i)) + " #f)");
        commands.push_back("(sheet-finish " + scheme_string(r->work / "sheet.png") + ")");
        r->gimp = profile().Run(commands);
        r->images = read_sheet(r->work / "sheet.txt");
        if (fs::exists(r->work / "sheet.png")) decode_png(read_file(r->work / "sheet.png"), &r->sheet);
        return r;
    }();
    return *once;
}

class GimpRealSprites : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!have_gimp()) GTEST_SKIP() << "no GIMP at " << gimp_path;
        if (!have_real_sprites()) GTEST_SKIP() << "no shared sprites at " << sprites_dir;
    }
};

TEST_F(GimpRealSprites, OpenAsTheCommandLineShowsThem)
{
    const opened_run& r = opened_files();
    ASSERT_FALSE(r.files.empty());
    ASSERT_GT(r.sheet.width, 0u) << r.gimp.out << r.gimp.err;
    size_t layers = 0;
    for (size_t i = 0; i < r.files.size(); ++i) {
        SCOPED_TRACE(r.files[i]);
        const std::string name = fs::path(r.files[i]).filename();
        const std::vector<identified> sprites = identify_all(r.files[i]);
        const auto found = r.images.find(tag_of(i));
        if (sprites.empty()) {
            // None of its sprites can be read: GIMP says why, in the
            // command line's words.
            EXPECT_EQ(found, r.images.end());
            EXPECT_NE(r.gimp.err.find("'gimp-file-load':\n" + name + "[0] "), std::string::npos)
                << r.gimp.err;
            continue;
        }
        ASSERT_NE(found, r.images.end()) << r.gimp.err;
        const described& d = found->second;
        const std::vector<rgba_image> want = convert_all(r.files[i], r.work / ("cli" + std::to_string(i)));
        ASSERT_EQ(d.layers.size(), sprites.size());
        ASSERT_EQ(want.size(), sprites.size());
        for (size_t k = 0; k < sprites.size(); ++k) {
            SCOPED_TRACE(sprites[k].name);
            EXPECT_EQ(d.layers[k].name, sprites[k].name);
            EXPECT_EQ(std::to_string(d.layers[k].width) + "x" + std::to_string(d.layers[k].height),
                      sprites[k].form.substr(0, sprites[k].form.find(' ')));
            EXPECT_TRUE(same_pixels(want[k], cut(r.sheet, d.layers[k])));
            ++layers;
        }
        // Sprites of one palette make an indexed image, others RGB; the
        // first sprite's pixel shape is the image's resolution.
        if (name.rfind("mode12_", 0) == 0) {
            EXPECT_EQ(d.base_type, 2); // INDEXED
            EXPECT_EQ(d.colours, 16);
            EXPECT_EQ(d.x_dpi, 90);
            EXPECT_EQ(d.y_dpi, 45);
            EXPECT_EQ(d.layers[0].type, 5); // INDEXEDA-IMAGE: the mask as alpha
        }
        if (name.rfind("mode19_", 0) == 0) {
            EXPECT_EQ(d.base_type, 0); // 2, 4 and 8 bits: RGB
        }
    }
    EXPECT_GT(layers, 300u);
}

TEST_F(GimpRealSprites, ExportedAgainWithEqualPixelsAndForms)
{
    const opened_run& r = opened_files();
    for (size_t i = 0; i < r.files.size(); ++i) {
        const std::vector<identified> sprites = identify_all(r.files[i]);
        if (sprites.empty()) continue;
        SCOPED_TRACE(r.files[i]);
        const std::string exported = r.work / (tag_of(i) + ".spr");
        ASSERT_TRUE(fs::exists(exported)) << r.gimp.err;
        // Each sprite keeps the form it was read in: its size and depth.
        const std::vector<identified> again = identify_all(exported);
        ASSERT_EQ(again.size(), sprites.size());
        for (size_t k = 0; k < sprites.size(); ++k) {
            EXPECT_EQ(again[k].name, sprites[k].name);
            EXPECT_EQ(again[k].form, sprites[k].form) << sprites[k].name;
        }
        const std::vector<rgba_image> want = convert_all(r.files[i], r.work / ("was" + std::to_string(i)));
        const std::vector<rgba_image> got = convert_all(exported, r.work / ("again" + std::to_string(i)));
        ASSERT_EQ(got.size(), want.size());
        // Five bits of a channel are read over the full 0-255 and made
        // again on the same scale: every sprite comes back exactly.
        for (size_t k = 0; k < want.size(); ++k) EXPECT_TRUE(same_pixels(want[k], got[k])) << sprites[k].name;
    }
}

// Every sprite of the read table's files of several sprites, a layer of
// its file's image in its order, showing what the table says an RGBA host
// shows; and those files show every picture of the table.
TEST(GimpReadTable, EveryRowOfTheTable)
{
    if (!have_gimp()) GTEST_SKIP() << "no GIMP at " << gimp_path;
    const opened_run& r = opened_files();
    ASSERT_FALSE(r.table.empty()) << r.table_error;
    for (const table_file& file : r.whole_table)
        for (const table_row& row : file.rows) {
            const shown_picture& picture = row.shown[size_t(host_kind::rgba)];
            bool opened = false;
            for (const table_file& among : r.table)
                for (const table_row& other : among.rows) {
                    const shown_picture& shown = other.shown[size_t(host_kind::rgba)];
                    opened = opened || (shown.width == picture.width && shown.rgba == picture.rgba);
                }
            EXPECT_TRUE(opened) << file.path << "[" << row.sprite << "] " << row.label
                                << " is in no file of several sprites";
        }
    ASSERT_GT(r.sheet.width, 0u) << r.gimp.out << r.gimp.err;
    for (size_t i = 0; i < r.table.size(); ++i) {
        const table_file& file = r.table[i];
        const auto found = r.images.find(table_tag_of(i));
        ASSERT_NE(found, r.images.end()) << file.path << ": " << r.gimp.err;
        const described& d = found->second;
        for (const table_row& row : file.rows) {
            const std::string what = file.path + "[" + std::to_string(row.sprite) + "] " + row.label;
            ASSERT_LT(row.sprite, d.layers.size()) << what;
            const rgba_image layer = cut(r.sheet, d.layers[row.sprite]);
            EXPECT_TRUE(shows(row.shown[size_t(host_kind::rgba)], layer.width, layer.height, layer.pixels))
                << what;
        }
    }
}

class GimpPlugin : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!have_gimp()) GTEST_SKIP() << "no GIMP at " << gimp_path;
    }
    TempDir work;
};

TEST_F(GimpPlugin, ModeTwelveAndTwentyIconsAsTheCommandLineMakesThem)
{
    const std::string png = work / "!myapp.png";
    const std::string mode12 = work / "mode12,ff9", mode20 = work / "mode20,ff9";
    const run_result r =
        profile().Run({"(set! current (car (make-icon " + scheme_string(png) + ")))",
                       "(export current " + scheme_string(mode12) + " 0 TRUE 12 1 \"\" FALSE FALSE FALSE)",
                       "(export current " + scheme_string(mode20) + " 0 TRUE 20 1 \"\" FALSE FALSE FALSE)"});
    ASSERT_TRUE(fs::exists(mode12)) << r.out << r.err;
    ASSERT_TRUE(fs::exists(mode20)) << r.out << r.err;
    // Byte for byte what the command line makes of the same picture.
    for (const auto& [mode, made] : std::map<std::string, std::string>{{"12", mode12}, {"20", mode20}}) {
        const std::string cli = work / ("cli" + mode + ",ff9");
        const run_result c = run({translate_path, "create", "--pixels", "keep-shape", "--mode", mode,
                                  "--palette", "default", cli, png});
        ASSERT_EQ(c.exit_code, 0) << c.err;
        EXPECT_EQ(read_file(made), read_file(cli)) << "mode " << mode;
    }
    // As RISC OS shows them: mode 12's rows halved, its pixels twice as
    // tall as wide; mode 20's square; both at 4 bits with a mask.
    const std::vector<identified> twelve = identify_all(mode12), twenty = identify_all(mode20);
    ASSERT_EQ(twelve.size(), 1u);
    ASSERT_EQ(twenty.size(), 1u);
    EXPECT_EQ(twelve[0].name, "!myapp");
    EXPECT_EQ(twelve[0].form, "34x17 4bpp");
    EXPECT_EQ(twenty[0].form, "34x34 4bpp");
    const std::vector<rgba_image> shown12 = convert_all(mode12, work / "shown12");
    const std::vector<rgba_image> shown20 = convert_all(mode20, work / "shown20");
    ASSERT_EQ(shown12.size(), 1u);
    ASSERT_EQ(shown20.size(), 1u);
    EXPECT_EQ(shown12[0].y_per_metre * 2, shown12[0].x_per_metre);
    EXPECT_EQ(shown20[0].x_per_metre, 0u);
    // The disc's centre red, the ground clear, the frame white (RISC OS's
    // default colours hold all three).
    EXPECT_EQ(shown20[0].at(17, 17)[0], 221);
    EXPECT_EQ(shown20[0].at(4, 4)[3], 0);
    EXPECT_EQ(shown20[0].at(0, 0)[0], 255);
    EXPECT_EQ(shown12[0].at(17, 8)[0], 221);
}

TEST_F(GimpPlugin, RefusalsWriteNothing)
{
    // A file that stands where an export is refused stays as it was.
    const bytes kept = build_sprite(sprite_recipe{});
    write_file(work / "kept,ff9", kept);
    struct refusal {
        std::string image, file, options, says;
    };
    const std::string defaults = "0 FALSE 0 0 \"\" FALSE FALSE FALSE";
    const std::vector<refusal> cases = {
        {"(make-layers \"Pasted Layer\")", "space,ff9", defaults,
         "Pasted Layer: a sprite name holds only printable ASCII characters other than space"},
        {"(make-layers \"a_name_too_long\")", "long,ff9", defaults,
         "a_name_too_long: a sprite name holds at most 12 characters"},
        {"(make-layers \"icon\" \"ICON\")", "twice,ff9", defaults,
         "ICON: two layers of this name, which RISC OS tells apart by name whatever their case"},
        {"(let ((img (make-layers \"many\"))) (colour-every-pixel img) img)", "many,ff9",
         "4 FALSE 0 0 \"\" FALSE FALSE FALSE", "many: 64 colours, more than the 16 that 4 bits a pixel hold"},
        {"(make-layers \"icon\")", "alpha,ff9", "0 TRUE 12 0 \"\" TRUE FALSE FALSE",
         "options: old-format sprites have no alpha mask"},
        {"(make-layers \"icon\")", "palette,ff9",
         "0 FALSE 0 2 " + scheme_string(work / "none.pal") + " FALSE FALSE FALSE",
         "the palette: Failed to open file"},
        {"(let ((img (make-layers \"icon\"))) (gimp-item-set-visible (vector-ref (cadr "
         "(gimp-image-get-layers img)) 0) "
         "FALSE) img)",
         "hidden,ff9", defaults, "the image has no visible layer to make a sprite of"},
        {"(make-layers \"Pasted Layer\")", "kept,ff9", defaults, "Pasted Layer: a sprite name"},
    };
    std::vector<std::string> commands;
    for (const refusal& c : cases)
        commands.push_back("(export " + c.image + " " + scheme_string(work / c.file) + " " + c.options + ")");
    const run_result r = profile().Run(commands);
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_NE(r.err.find("'file-riscos-sprite-save':\n" + c.says), std::string::npos) << r.err;
        if (c.file != "kept,ff9") {
            EXPECT_FALSE(fs::exists(work / c.file));
        }
    }
    EXPECT_EQ(read_file(work / "kept,ff9"), kept);
    // Nothing left beside them either.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(work.Path())) files += entry.is_regular_file() ? 1u : 0u;
    EXPECT_EQ(files, 1u);
}

TEST_F(GimpPlugin, FilesKnownByTheirBytesAndRefusalsTold)
{
    // Ten sprites: the first byte is that of a PCX image.
    std::vector<sprite_recipe> ten(10);
    for (size_t i = 0; i < ten.size(); ++i) {
        ten[i].mode = 12;
        ten[i].height_lines = 3;
        ten[i].name = "s" + std::to_string(i);
    }
    write_file(work / "Ten,ff9", build_sprite_file(ten));
    write_file(work / "noextension", build_sprite_file(ten));
    // A sprite the add-on refuses (text mode 3) between two it reads.
    std::vector<sprite_recipe> mixed(3);
    mixed[0].name = "first";
    mixed[1].name = "text";
    mixed[1].mode = 3;
    mixed[2].name = "last";
    write_file(work / "Mixed,ff9", build_sprite_file(mixed));
    // The second of two sprites cut short.
    bytes cut = build_sprite_file({sprite_recipe{}, [] {
                                       sprite_recipe s;
                                       s.name = "cut";
                                       s.height_lines = 40;
                                       return s;
                                   }()});
    cut.resize(cut.size() - 40);
    write_file(work / "Cut,ff9", cut);
    const std::string text = "not a sprite file at all, but some words of text\n";
    write_file(work / "words.spr", bytes(text.begin(), text.end()));
    // A mode 12 sprite of 8 x 4 pixels with a mask, for the open dialog's
    // preview.
    sprite_recipe small = small_masked_sprite();
    small.mode = 12;
    small.height_lines = 3;
    small.image.assign(4, 0x12345678);
    small.mask.assign(4, 0xFFFFFFFF);
    small.mask[0] = 0xFFFFFFF0;
    write_file(work / "Small,ff9", build_sprite(small));

    std::vector<std::string> commands = {"(report-start " + scheme_string(work / "report.txt") + ")"};
    for (const char* name : {"Ten,ff9", "noextension", "Mixed,ff9", "Cut,ff9", "words.spr"})
        commands.push_back("(open-describe " + scheme_string(work / name) + " " + scheme_string(name) +
                           " #f)");
    commands.push_back("(let ((t (file-riscos-sprite-load-thumb " + scheme_string(work / "Small,ff9") +
                       " 128))) (report \"thumb\" (cadr t) (caddr t) (cadddr t) (car (cddddr t)) "
                       "(car (gimp-image-width (car t))) (car (gimp-image-height (car t)))))");
    commands.push_back("(report-end)");
    const run_result r = profile().Run(commands);
    const std::map<std::string, described> images = read_sheet(work / "report.txt");

    for (const char* name : {"Ten,ff9", "noextension"}) {
        const auto found = images.find(name);
        ASSERT_NE(found, images.end()) << name << r.err;
        ASSERT_EQ(found->second.layers.size(), 10u) << name;
        EXPECT_EQ(found->second.layers[9].name, "s9");
    }
    // The sprites it reads, and a message naming the one it does not.
    const auto mixed_image = images.find("Mixed,ff9");
    ASSERT_NE(mixed_image, images.end()) << r.err;
    ASSERT_EQ(mixed_image->second.layers.size(), 2u);
    EXPECT_EQ(mixed_image->second.layers[0].name, "first");
    EXPECT_EQ(mixed_image->second.layers[1].name, "last");
    EXPECT_NE(
        r.err.find(
            "Mixed,ff9: a sprite cannot be read; it is not in the image, nor in a file exported from it:\n"
            "Mixed,ff9[1] text: "),
        std::string::npos)
        << r.err;
    const auto cut_image = images.find("Cut,ff9");
    ASSERT_NE(cut_image, images.end()) << r.err;
    EXPECT_EQ(cut_image->second.layers.size(), 1u);
    EXPECT_NE(r.err.find("Cut,ff9: a sprite cannot be read"), std::string::npos) << r.err;
    EXPECT_EQ(images.count("words.spr"), 0u);
    EXPECT_NE(r.err.find("'gimp-file-load':\nwords.spr"), std::string::npos) << r.err;

    // The preview: 8 x 4 pixels twice as tall as wide, shown 8 x 8 and
    // enlarged 16 times; the first sprite's size and type, and the sprites
    // of the file.
    std::ifstream report(work / "report.txt");
    std::string thumb;
    for (std::string line; std::getline(report, line);)
        if (line.rfind("thumb ", 0) == 0) thumb = line;
    EXPECT_EQ(thumb, "thumb 8 4 1 1 128 128 ") << r.err; // RGBA-IMAGE
}

// What GIMP shows of a layer is what its sprite holds: a layer mask
// applied (on a copy: the image keeps it), a layer group as one sprite
// named after the group.
TEST_F(GimpPlugin, LayerMasksAndGroupsAsGimpShowsThem)
{
    const std::string out = work / "shown,ff9";
    const run_result r = profile().Run({R"scheme(
(let* ((img (make-layers "masked"))
       (layer (vector-ref (cadr (gimp-image-get-layers img)) 0))
       (mask (car (gimp-layer-create-mask layer ADD-MASK-WHITE)))
       (group (car (gimp-layer-group-new img)))
       (inner (car (gimp-layer-new img 8 8 RGBA-IMAGE "inner" 100 LAYER-MODE-NORMAL))))
  (gimp-layer-add-mask layer mask)
  (gimp-image-select-rectangle img CHANNEL-OP-REPLACE 0 0 4 8)
  (gimp-context-set-foreground '(0 0 0))
  (gimp-drawable-edit-fill mask FILL-FOREGROUND)
  (gimp-selection-none img)
  (gimp-image-insert-layer img group 0 1)
  (gimp-item-set-name group "group")
  (gimp-image-insert-layer img inner group 0)
  (gimp-context-set-foreground '(238 238 0))
  (gimp-drawable-edit-fill inner FILL-FOREGROUND)
  (export img )scheme" + scheme_string(out) +
                                        R"scheme( 0 FALSE 0 0 "" FALSE FALSE FALSE)
  (if (< (car (gimp-layer-get-mask layer)) 0) (gimp-message "the mask is gone")))
)scheme"});
    const std::vector<identified> sprites = identify_all(out);
    ASSERT_EQ(sprites.size(), 2u) << r.err;
    EXPECT_EQ(sprites[0].name, "masked");
    EXPECT_EQ(sprites[1].name, "group");
    const std::vector<rgba_image> shown = convert_all(out, work / "shown");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].at(1, 1)[3], 0);
    EXPECT_EQ(shown[0].at(6, 1)[3], 255);
    EXPECT_EQ(shown[1].at(3, 3)[0], 238);
    EXPECT_EQ(r.err.find("the mask is gone"), std::string::npos);
}

// GIMP names the one layer of a file it opens from its window after the
// file; the sprite keeps its own name, unless the layer is given another.
TEST_F(GimpPlugin, TheOneLayerOfAFileKeepsItsSpriteName)
{
    sprite_recipe s;
    s.name = "!theesc";
    s.mode = 12;
    write_file(work / "!Sprites,ff9", build_sprite(s));
    const std::string renamed =
        "(lambda (name out) (let* ((img (car (gimp-file-load RUN-NONINTERACTIVE " +
        scheme_string(work / "!Sprites,ff9") +
        " \"x\"))) (layer (vector-ref (cadr (gimp-image-get-layers img)) 0))) "
        "(gimp-item-set-name layer name) (export img out 0 FALSE 0 0 \"\" FALSE FALSE FALSE)))";
    const run_result r =
        profile().Run({"(" + renamed + " \"!Sprites,ff9\" " + scheme_string(work / "kept,ff9") + ")",
                       "(" + renamed + " \"!MyApp\" " + scheme_string(work / "renamed,ff9") + ")"});
    const std::vector<identified> kept = identify_all(work / "kept,ff9");
    const std::vector<identified> given = identify_all(work / "renamed,ff9");
    ASSERT_EQ(kept.size(), 1u) << r.err;
    ASSERT_EQ(given.size(), 1u) << r.err;
    EXPECT_EQ(kept[0].name, "!theesc");
    EXPECT_EQ(given[0].name, "!myapp");
    EXPECT_EQ(read_file(work / "kept,ff9"), read_file(work / "!Sprites,ff9"));
}

} // namespace
