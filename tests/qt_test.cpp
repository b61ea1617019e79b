// SPDX-License-Identifier: MIT
// The Qt image-format plugin through QImageReader, as Qt and KDE
// applications use it: files known by name and by their bytes, writing,
// devices that seek and that do not, refusals as errors, memory, and its
// place among KDE's plugins. The pixels it reads are read_test's. Qt finds
// the plugin through QT_PLUGIN_PATH: the build's, or an unpacked
// package's.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QImageWriter>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "refusal_cases.h"
#include "test_support.h"

namespace {

// The reference: the command line's PNG in full colour.
bool same_pixels(const QImage& got, const rgba_image& expected)
{
    if (got.format() != QImage::Format_ARGB32 || uint32_t(got.width()) != expected.width ||
        uint32_t(got.height()) != expected.height)
        return false;
    for (uint32_t y = 0; y < expected.height; ++y)
        for (uint32_t x = 0; x < expected.width; ++x) {
            const QRgb p = got.pixel(int(x), int(y));
            const uint8_t* e = expected.at(x, y);
            if (qRed(p) != e[0] || qGreen(p) != e[1] || qBlue(p) != e[2] || qAlpha(p) != e[3]) return false;
        }
    return true;
}

TEST(QtPlugin, ListedAsAFormat)
{
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("spr"));
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("ff9"));
    EXPECT_TRUE(QImageReader::supportedMimeTypes().contains("image/x-riscos-sprite"));
}

TEST(QtPlugin, ListedAsWritable)
{
    EXPECT_TRUE(QImageWriter::supportedImageFormats().contains("spr"));
    EXPECT_TRUE(QImageWriter::supportedImageFormats().contains("ff9"));
    EXPECT_TRUE(QImageWriter::supportedMimeTypes().contains("image/x-riscos-sprite"));
}

// An image of `colours` colours in bands, the first pixel of the second
// row transparent when `hole`.
QImage banded_image(int width, int height, int colours, bool hole)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int k = (x + y) % colours;
            image.setPixel(x, y, qRgba(k * 37, 255 - k * 11, k * 5, hole && y == 1 && x == 0 ? 0 : 255));
        }
    return image;
}

// QImageWriter writes a sprite file that QImageReader reads back to the
// same pixels, named after its file; the sub-types choose a depth or an
// old screen mode.
TEST(QtPlugin, WritesWhatItReads)
{
    TempDir dir;
    struct write_case {
        QByteArray sub_type;
        bool hole;
        int height_back;
    } cases[] = {
        {"", false, 6}, {"8bpp", false, 6}, {"32bpp", false, 6}, {"mode20", true, 6}, {"mode12", true, 3}};
    for (const write_case& c : cases) {
        SCOPED_TRACE(c.sub_type.toStdString());
        const QImage image = banded_image(9, 6, 5, c.hole);
        const QString path = QString::fromStdString(dir / "Icons,ff9");
        QImageWriter writer(path, "ff9");
        EXPECT_TRUE(writer.supportsOption(QImageIOHandler::SubType));
        writer.setSubType(c.sub_type);
        ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        const bytes file = read_file(path.toStdString());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[16]), 5), "icons");
        QImageReader reader(path);
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << reader.errorString().toStdString();
        ASSERT_EQ(back.width(), 9);
        ASSERT_EQ(back.height(), c.height_back);
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < 9; ++x) {
                const QRgb want = image.pixel(x, c.height_back == 6 ? y : 2 * y + 1);
                if (qAlpha(want) == 0)
                    EXPECT_EQ(qAlpha(back.pixel(x, y)), 0) << x << ", " << y;
                else
                    EXPECT_EQ(back.pixel(x, y), want) << x << ", " << y;
            }
    }
}

// The handler the plugin makes, as a program that drives it directly
// would have it: its Description is what a write did in place of what
// was asked, or why it failed.
struct PluginHandler {
    explicit PluginHandler(QIODevice* device)
    {
        for (const QString& path : qEnvironmentVariable("QT_PLUGIN_PATH").split(':', Qt::SkipEmptyParts))
            for (const QFileInfo& file :
                 QDir(path + "/imageformats").entryInfoList({"*riscos-sprite*"}, QDir::Files))
                if (loader.fileName().isEmpty()) loader.setFileName(file.absoluteFilePath());
        auto* plugin = qobject_cast<QImageIOPlugin*>(loader.instance());
        if (plugin != nullptr) handler.reset(plugin->create(device, "spr"));
    }
    QString Said() const { return handler->option(QImageIOHandler::Description).toString(); }
    QPluginLoader loader;
    std::unique_ptr<QImageIOHandler> handler;
};

// Qt empties the file it writes before the plugin is asked, so that a
// write that fails loses it: the plugin writes whatever it can. A depth
// too small for the picture's colours takes the nearest of its default
// colours, and a sub-type it does not know the smallest exact form; the
// handler's text "Warning" says so.
TEST(QtPlugin, WhatCanBeWrittenIsWritten)
{
    TempDir dir;
    const QImage photo = banded_image(8, 4, 5, false);
    const QString victim = QString::fromStdString(dir / "victim,ff9");
    write_file(victim.toStdString(), bytes{'k', 'e', 'p', 't'});
    QImageWriter writer(victim, "spr");
    writer.setSubType("1bpp");
    ASSERT_TRUE(writer.write(photo)) << writer.device()->errorString().toStdString();
    QImageReader reader(victim);
    const QImage back = reader.read();
    ASSERT_EQ(back.size(), photo.size()) << reader.text("Error").toStdString();
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x)
            EXPECT_TRUE(back.pixel(x, y) == qRgb(0, 0, 0) || back.pixel(x, y) == qRgb(255, 255, 255))
                << x << ", " << y;

    const struct {
        QByteArray sub_type;
        const char* warning;
    } cases[] = {
        {"1bpp", "Warning: RISC OS sprite: 5 colours, more than the 2 that 1 bit a pixel holds; each pixel "
                 "written as the nearest of RISC OS's default colours of the depth"},
        {"mode3", "Warning: no sub-type \"mode3\" (QImageWriter::supportedSubTypes() lists them); written in "
                  "the smallest form that holds the picture"},
        {"jpeg", "Warning: no sub-type \"jpeg\" (QImageWriter::supportedSubTypes() lists them); written in "
                 "the smallest form that holds the picture"},
        {"4bpp", ""},
    };
    for (const auto& c : cases) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        PluginHandler plugin(&buffer);
        ASSERT_NE(plugin.handler, nullptr) << plugin.loader.errorString().toStdString();
        plugin.handler->setOption(QImageIOHandler::SubType, c.sub_type);
        ASSERT_TRUE(plugin.handler->write(photo)) << c.sub_type.toStdString();
        if (*c.warning == '\0')
            EXPECT_TRUE(plugin.Said().isEmpty()) << plugin.Said().toStdString();
        else
            EXPECT_TRUE(plugin.Said().startsWith(c.warning)) << plugin.Said().toStdString();
        QBuffer written(&buffer.buffer());
        written.open(QIODevice::ReadOnly);
        EXPECT_EQ(QImageReader(&written, "spr").read().size(), photo.size()) << c.sub_type.toStdString();
    }
}

// A device whose writes fail, as a full disk's do.
class FullDevice : public QIODevice {
  public:
    FullDevice() { open(QIODevice::WriteOnly); }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64) override
    {
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }
};

// What cannot be written at all is refused, before a byte is where it can
// be: the reason is the device's errorString() (Qt 5's writer keeps its
// own "Unknown error") and the handler's text "Error", in Qt's own words
// where Qt has them.
TEST(QtPlugin, RefusedWritesSayWhy)
{
    const QImage wide(16777217, 1, QImage::Format_Mono);
    ASSERT_FALSE(wide.isNull());
    const std::string too_large =
        "RISC OS sprite: too large: 16777217 x 1 pixels: a bitmap stream states no side longer than 16777216";
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "spr");
    EXPECT_FALSE(writer.write(wide));
    EXPECT_EQ(writer.errorString().toStdString(), "Unknown error");
    EXPECT_EQ(buffer.size(), 0);
    EXPECT_EQ(buffer.errorString().toStdString(), too_large);

    const QImage small = banded_image(4, 2, 3, false);
    QBuffer read_only;
    read_only.open(QIODevice::ReadOnly);
    FullDevice full;
    QBuffer any;
    any.open(QIODevice::WriteOnly);
    const struct {
        QIODevice* device;
        QImage image;
        std::string why;
    } cases[] = {
        {&any, wide, too_large},
        {&any, QImage(), "Image is empty"},
        {&read_only, small, "Device not writable"},
        {&full, small, "RISC OS sprite: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        PluginHandler plugin(c.device);
        ASSERT_NE(plugin.handler, nullptr);
        EXPECT_FALSE(plugin.handler->write(c.image));
        EXPECT_EQ(plugin.Said().toStdString(), "Error: " + c.why);
        EXPECT_EQ(c.device->errorString().toStdString(), c.why);
    }
}

// The sprite's name at its place in a file of one sprite.
std::string name_in(const bytes& file)
{
    const char* at = reinterpret_cast<const char*>(&file[16]);
    return std::string(at, strnlen(at, 12));
}

// A sprite is named after its file unless the text "Name" says otherwise,
// given to the writer or to the image, the writer's first; a name RISC OS
// cannot hold becomes the nearest it can, and the handler says so.
TEST(QtPlugin, NamedByTheTextName)
{
    TempDir dir;
    const struct {
        const char* writer_name; // null for none
        const char* image_name;
        std::string name;
    } cases[] = {
        {nullptr, nullptr, "!sprites"},      {"Icon", nullptr, "icon"},
        {nullptr, "FromImage", "fromimage"}, {"ByWriter", "ByImage", "bywriter"},
        {"Caf\u00e9", nullptr, "caf\xe9"},   {"far too long a name", nullptr, "far_too_long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = banded_image(4, 2, 3, false);
        if (c.image_name != nullptr) image.setText("Name", QString::fromUtf8(c.image_name));
        const QString path = QString::fromStdString(dir / "!Sprites,ff9");
        QImageWriter writer(path, "spr");
        writer.setText("Author", "someone");
        if (c.writer_name != nullptr) writer.setText("Name", QString::fromUtf8(c.writer_name));
        ASSERT_TRUE(writer.write(image));
        EXPECT_EQ(name_in(read_file(path.toStdString())), c.name);
    }

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PluginHandler plugin(&buffer);
    ASSERT_NE(plugin.handler, nullptr);
    plugin.handler->setOption(QImageIOHandler::Description, "Name: far too long a name");
    ASSERT_TRUE(plugin.handler->write(banded_image(4, 2, 3, false)));
    EXPECT_EQ(
        plugin.Said().toStdString(),
        "Warning: the text Name: a sprite name holds at most 12 characters, 'far too long a name' has 19; "
        "the sprite is named far_too_long");
}

// Qt's writer takes what follows a file name's last dot as the format:
// "x,ff9" has none, so Qt asks no plugin and, having opened the file,
// leaves it empty, as the README says; a name with a dot before its ",ff9"
// is the plugin's, and a format given finds it whatever the name.
TEST(QtPlugin, FormatFromTheFileName)
{
    TempDir dir;
    const QImage image = banded_image(4, 2, 3, false);
    const QString bare = QString::fromStdString(dir / "x,ff9");
    write_file(bare.toStdString(), bytes{'k', 'e', 'p', 't'});
    QImageWriter unnamed(bare);
    EXPECT_FALSE(unnamed.write(image));
    EXPECT_EQ(unnamed.error(), QImageWriter::UnsupportedFormatError);
    EXPECT_EQ(read_file(bare.toStdString()).size(), 0u) << "Qt keeps a file it found no writer for";

    QImageWriter given(bare);
    given.setFormat("spr");
    EXPECT_TRUE(given.write(image));
    EXPECT_EQ(name_in(read_file(bare.toStdString())), "x");
    const QString dotted = QString::fromStdString(dir / "My.Icons,FF9");
    EXPECT_TRUE(QImageWriter(dotted).write(image));
    EXPECT_EQ(name_in(read_file(dotted.toStdString())), "my.icons");
    EXPECT_TRUE(image.save(QString::fromStdString(dir / "saved,ff9"), "spr"));
}

// A save reads the picture a row at a time and holds, of the sprite, only
// its mask: a large image costs little beside itself.
TEST(QtPlugin, SavingCostsLittleBesideTheImage)
{
    TempDir dir;
    const QString out = QString::fromStdString(dir / "large,ff9");
    QImage image;
    const long growth = peak_growth_kib(
        [&] {
            image = QImage(int(large_side), int(large_side), QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) row[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
            }
            // The plugin and the add-on loaded first.
            QBuffer small;
            small.open(QIODevice::WriteOnly);
            if (!QImageWriter(&small, "spr").write(banded_image(4, 4, 5, false))) ::_exit(1);
        },
        [&] {
            if (!QImageWriter(out, "spr").write(image)) ::_exit(1);
        });
    ASSERT_GE(growth, 0) << "the image should be saved";
    std::printf("Qt plugin save: %ld KiB above a 64 MiB image\n", growth);
    EXPECT_EQ(read_file(out.toStdString()).size(), 12 + 44 + size_t(large_side) * large_side * 4);
#ifndef UNDER_SANITIZER
    EXPECT_LT(growth, 16 * 1024) << "KiB, for an image of 64 MiB";
#endif
}

// Every real file is known by its name and, from memory, by its bytes,
// with the size `riscos-sprite convert` gives; canRead only peeks.
TEST(QtPlugin, RealSpritesKnownByNameAndByTheirBytes)
{
    if (!have_real_sprites()) GTEST_SKIP() << "no shared sprites at " << sprites_dir;
    TempDir dir;
    int known = 0;
    for (const manifest_row& row : read_manifest()) {
        if (row.reader != "accept") continue;
        const std::string file = std::string(sprites_dir) + "/" + row.file;
        const rgba_image expected = rgba32_reference(file, dir);

        QImageReader by_name(QString::fromStdString(file));
        EXPECT_TRUE(by_name.canRead()) << row.file;
        EXPECT_EQ(by_name.size(), QSize(int(expected.width), int(expected.height))) << row.file;

        // From memory, with no name to go by: found by its bytes.
        const bytes data = read_file(file);
        QByteArray array(reinterpret_cast<const char*>(data.data()), int(data.size()));
        QBuffer buffer(&array);
        buffer.open(QIODevice::ReadOnly);
        QImageReader from_buffer(&buffer);
        EXPECT_TRUE(from_buffer.canRead()) << row.file;
        EXPECT_EQ(from_buffer.format(), QByteArray("spr")) << row.file;
        EXPECT_EQ(buffer.pos(), 0) << row.file << ": canRead only peeks";
        EXPECT_EQ(from_buffer.size(), by_name.size()) << row.file;
        ++known;
    }
    EXPECT_GE(known, 10);
}

// A device that gives a few bytes a read and cannot seek, as a pipe.
class TricklingDevice : public QIODevice {
  public:
    explicit TricklingDevice(const bytes& data) : fData(data) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char* into, qint64 most) override
    {
        const size_t n = std::min({size_t(most), size_t(7), fData.size() - fAt});
        std::memcpy(into, fData.data() + fAt, n);
        fAt += n;
        return qint64(n);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    const bytes fData;
    size_t fAt = 0;
};

// A device that can seek is read where the sprite lies, from wherever the
// device stands, and left after the sprite; one that cannot is read as it
// comes: the same image both ways.
TEST(QtPlugin, ReadsWhereTheSpriteLiesOrAsItComes)
{
    const bytes sprite = build_sprite(small_masked_sprite());
    bytes data(20 + sprite.size() + 50, 0x5A);
    std::copy(sprite.begin(), sprite.end(), data.begin() + 20);
    QByteArray array(reinterpret_cast<const char*>(data.data()), int(data.size()));
    QBuffer buffer(&array);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(20);
    const QImage lying = QImageReader(&buffer, "spr").read();
    ASSERT_FALSE(lying.isNull());
    EXPECT_EQ(buffer.pos(), qint64(20 + sprite.size()));

    TricklingDevice trickling(bytes(data.begin() + 20, data.end()));
    const QImage trickled = QImageReader(&trickling, "spr").read();
    ASSERT_FALSE(trickled.isNull());
    EXPECT_EQ(lying, trickled);
    EXPECT_EQ(lying.size(), QSize(8, 2));
}

TEST(QtPlugin, RefusalsAreErrors)
{
    sprite_recipe s;
    s.mode = 27;
    s.height_lines = 1;
    s.image = {0x76543210, 0xFEDCBA98};
    const bytes sprite = build_sprite(s);
    const struct {
        const char* what;
        bytes data;
    } cases[] = {
        {"not a sprite", bytes{'h', 'e', 'l', 'l', 'o'}},
        {"truncated", bytes(sprite.begin(), sprite.end() - 3)},
        {"empty", bytes()},
    };
    for (const auto& c : cases) {
        QByteArray array(reinterpret_cast<const char*>(c.data.data()), int(c.data.size()));
        QBuffer buffer(&array);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "spr");
        const QImage image = reader.read();
        EXPECT_TRUE(image.isNull()) << c.what;
        EXPECT_EQ(reader.error(), QImageReader::InvalidDataError) << c.what;
    }
}

// Qt's reader fixes its errorString(); the rule's words are the image's
// text "Error", the same words every host gives.
TEST(QtPlugin, RefusalsNameTheirRule)
{
    for (const refusal_case& c : refusal_cases()) {
        QByteArray array(reinterpret_cast<const char*>(c.file.data()), int(c.file.size()));
        QBuffer buffer(&array);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "spr");
        EXPECT_TRUE(reader.read().isNull()) << c.rule;
        EXPECT_EQ(reader.error(), QImageReader::InvalidDataError) << c.rule;
        EXPECT_EQ(reader.text("Error").toStdString(), "RISC OS sprite: " + c.words) << c.rule;
    }
}

TEST(QtPlugin, LongTailsAndHugeClaimsCostLittle)
{
    TempDir dir;
    bytes tailed = build_sprite(small_masked_sprite());
    tailed.resize(tailed.size() + (size_t(64) << 20), 0x5A);
    write_file(dir / "tailed.spr", tailed);
    const long growth = peak_growth_kib([] {},
                                        [&] {
                                            QImageReader reader(QString::fromStdString(dir / "tailed.spr"));
                                            if (reader.read().isNull()) ::_exit(1);
                                        });
    EXPECT_GE(growth, 0) << "the sprite before the tail should load";
    EXPECT_LT(growth, 16 * 1024) << "KiB, for a 64 MiB tail";

    // A 1-bit sprite of 32768 x 32767 pixels, its header alone.
    const sprite_recipe s = huge_claim();
    bytes huge = build_sprite(s);
    huge.resize(size_t(*s.next_offset) + 12, 0);
    write_file(dir / "huge.spr", huge);
    const long huge_growth =
        peak_growth_kib([] {},
                        [&] {
                            QImageReader reader(QString::fromStdString(dir / "huge.spr"));
                            if (!reader.read().isNull()) ::_exit(1);
                        });
    EXPECT_GE(huge_growth, 0) << "refused";
    EXPECT_LT(huge_growth, 16 * 1024) << "KiB, for a claim of 8 GiB";
}

// A read of a large sprite holds the sprite's bytes, the add-on's output
// and the QImage, and nothing of their size besides.
TEST(QtPlugin, LargeSpritePeaksNearThreeImages)
{
    TempDir dir;
    write_file(dir / "large.spr", large_full_colour_file());
    write_file(dir / "small.spr", build_sprite(small_masked_sprite()));
    const long growth = peak_growth_kib(
        [&] {
            // The plugin, the add-on and Qt's own start-up in first.
            if (QImageReader(QString::fromStdString(dir / "small.spr")).read().isNull()) ::_exit(1);
        },
        [&] {
            const QImage image = QImageReader(QString::fromStdString(dir / "large.spr")).read();
            const uint32_t word = uint32_t(1 * 0x9E3779B1u) & 0x00FFFFFF;
            if (image.width() != int(large_side) ||
                image.pixel(1, 0) != qRgb(int(word & 0xFF), int((word >> 8) & 0xFF), int(word >> 16)))
                ::_exit(1);
        });
    ASSERT_GT(growth, 0) << "the large sprite should load";
    std::printf("Qt plugin peak: %.2f x the image above the bare process\n", times_the_image(growth));
#ifndef UNDER_SANITIZER
    EXPECT_LE(times_the_image(growth), most_times_the_image) << growth << " KiB";
#endif
}

// A file of 10 sprites starts 0a 00 00 00, which KDE's PCX plugin takes
// for its own: among the plugins of a system with KDE's installed, a
// sprite file with no suffix, or with no name at all, must still be ours.
TEST(QtPlugin, ChosenAmongKdesPlugins)
{
    const QString system_plugins = QLibraryInfo::location(QLibraryInfo::PluginsPath) + "/imageformats";
    if (!QFileInfo::exists(system_plugins + "/kimg_pcx.so"))
        GTEST_SKIP() << "KDE's image plugins are not here";
    // The plugin under test is the one QT_PLUGIN_PATH names, not a copy
    // the package may have installed among the system's.
    QString ours;
    for (const QString& path : qEnvironmentVariable("QT_PLUGIN_PATH").split(':', Qt::SkipEmptyParts))
        for (const QFileInfo& file :
             QDir(path + "/imageformats").entryInfoList({"*riscos-sprite*"}, QDir::Files))
            if (ours.isEmpty()) ours = file.absoluteFilePath();
    ASSERT_FALSE(ours.isEmpty()) << "no plugin in QT_PLUGIN_PATH";
    // One folder holding them all, as an installation has them, ours in
    // place of any installed one. Each is a link, so that ours still finds
    // the add-on beside the file the link names.
    TempDir dir;
    const std::string folder = dir / "imageformats";
    std::filesystem::create_directory(folder);
    for (const QFileInfo& file : QDir(system_plugins).entryInfoList({"*.so"}, QDir::Files))
        if (file.fileName() != QFileInfo(ours).fileName())
            std::filesystem::create_symlink(file.absoluteFilePath().toStdString(),
                                            folder / file.fileName().toStdString());
    std::filesystem::create_symlink(ours.toStdString(), folder / QFileInfo(ours).fileName().toStdString());
    const QStringList paths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({QString::fromStdString(dir.Path())});

    std::vector<sprite_recipe> sprites(10, small_masked_sprite());
    const bytes file = build_sprite_file(sprites);
    ASSERT_EQ(file[0], 10);
    write_file(dir / "Ten,ff9", file);
    const rgba_image expected = rgba32_reference(dir / "Ten,ff9", dir);
    QImageReader by_name(QString::fromStdString(dir / "Ten,ff9"));
    EXPECT_EQ(by_name.format(), QByteArray("spr"));
    EXPECT_TRUE(same_pixels(by_name.read(), expected));
    QByteArray array(reinterpret_cast<const char*>(file.data()), int(file.size()));
    QBuffer buffer(&array);
    buffer.open(QIODevice::ReadOnly);
    QImageReader nameless(&buffer);
    EXPECT_EQ(nameless.format(), QByteArray("spr"));
    EXPECT_TRUE(same_pixels(nameless.read(), expected));
    QCoreApplication::setLibraryPaths(paths);
}

} // namespace
