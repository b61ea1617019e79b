// SPDX-License-Identifier: MIT
// The add-on as the host sees it: loaded by name, its descriptions read and
// its entry points called through the exported symbols.
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include <DataIO.h>
#include <GraphicsDefs.h>
#include <Message.h>
#include <TranslatorFormats.h>

#include "addon.h"
#include "test_support.h"

namespace {

// Loads the add-on from its shared image and drives it through the symbols that loading fills in.
// The fixture holds a settings folder and the loaded add-on for the length of one test; settings
// written to that folder must be there before the image is loaded, because loading is when they
// are read. A small masked sprite goes in as a stream, is identified, rewound and translated, and
// the bitmap header and the configuration message must both show the saved colour space. A path
// with no image gives an error.
sprite_recipe sample()
{
    sprite_recipe s;
    s.width_words = 1;
    s.height_lines = 9;
    // Two words a row, since width_words counts one fewer than the row holds, by ten rows make 20
    // mask words; at 1 bit a pixel that is 64 x 10.
    s.mask.assign(20, 0xFFFF0000);
    return s;
}

class Addon : public ::testing::Test {
  protected:
    // Has to come before Load(), which would otherwise look for settings outside the test's own
    // folder.
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1); }
    void Load() { ASSERT_EQ(load_addon(addon_path, &translator).message, ""); }
    TempDir config;
    AddOn translator;
};

TEST_F(Addon, ExportsItsDescriptions)
{
    Load();
    EXPECT_STREQ(translator.name, "Mirvane");
    EXPECT_EQ(translator.version, 100);
    EXPECT_NE(std::strlen(translator.info), 0u);
    EXPECT_EQ(translator.input_formats[0].type, 0x53505249u);
    EXPECT_STREQ(translator.input_formats[0].MIME, "image/x-riscos-sprite");
    EXPECT_EQ(translator.input_formats[1].type, 0u);
    EXPECT_EQ(translator.output_formats[0].type, B_TRANSLATOR_BITMAP);
    EXPECT_STREQ(translator.output_formats[0].name, "Be bitmap");
}

TEST_F(Addon, IdentifyAndTranslateThroughTheLoadedImage)
{
    write_file(config / "Mirvane_Settings",
               bytes{'c', 'o', 'l', 'o', 'r', '_', 's', 'p', 'a', 'c', 'e', '=', '8', '\n'});
    Load();
    const bytes file = build_sprite(sample());
    BMemoryIO in(file.data(), file.size());
    translator_info info;
    ASSERT_EQ(translator.identify(&in, nullptr, nullptr, &info, 0), B_OK);
    EXPECT_STREQ(info.name, "RiscOSSprite 64x10 1bpp (+Mask)");

    // The host puts the stream back at its start before each call.
    in.Seek(0, SEEK_SET);
    BMallocIO out;
    ASSERT_EQ(translator.translate(&in, &info, nullptr, B_TRANSLATOR_BITMAP, &out), B_OK);
    const bytes stream(static_cast<const unsigned char*>(out.Buffer()),
                       static_cast<const unsigned char*>(out.Buffer()) + out.BufferLength());
    EXPECT_EQ(be32_at(stream, 24), uint32_t(B_RGB32)) << "the saved setting applies";
    // 32 bytes of bitmap header, then 640 pixels of 4 bytes: 2592 in all.
    EXPECT_EQ(stream.size(), 32u + 64 * 10 * 4);

    BMessage config_message;
    ASSERT_EQ(translator.get_config_message(&config_message), B_OK);
    int32 space;
    ASSERT_EQ(config_message.FindInt32("bits/space", &space), B_OK);
    EXPECT_EQ(space, B_RGB32);
}

TEST_F(Addon, EachLoadReadsTheSettingsAgain)
{
    write_file(config / "Mirvane_Settings",
               bytes{'c', 'o', 'l', 'o', 'r', '_', 's', 'p', 'a', 'c', 'e', '=', '5', '\n'});
    Load();
    BMessage m;
    int32 space = 0;
    translator.get_config_message(&m);
    m.FindInt32("bits/space", &space);
    EXPECT_EQ(space, B_RGB16);
    // Without this the image could stay in memory and the second load keep the first settings.
    translator.Unload();
    write_file(config / "Mirvane_Settings",
               bytes{'c', 'o', 'l', 'o', 'r', '_', 's', 'p', 'a', 'c', 'e', '=', '1', '6', '\n'});
    Load();
    BMessage again;
    translator.get_config_message(&again);
    again.FindInt32("bits/space", &space);
    EXPECT_EQ(space, B_RGB15) << "unloading ran the image's finalisation, loading its initialisation";
}

TEST_F(Addon, MissingImageIsAnError)
{
    AddOn none;
    const result r = load_addon(config / "no-such.so", &none);
    EXPECT_EQ(r.what, outcome::unreadable);
    EXPECT_EQ(r.message, "cannot load the add-on " + config / "no-such.so" + ": no such file");
}

} // namespace
