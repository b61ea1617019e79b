// SPDX-License-Identifier: MIT
// The settings view without a display: what MakeConfig builds, the menu,
// the message path into the setting, and what Draw draws.
#include <cstring>

#include <gtest/gtest.h>

#include <Font.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <TranslatorAddOn.h>
#include <Window.h>

#include "PrefsLoader.h"
#include "SpriteView.h"
#include "test_support.h"

namespace {

// Builds a settings view through MakeConfig for each test, drives it with messages, menu choices
// or drawing, and compares the result with the shared prefs and with the label in the menu field.
// prefs outlives the single test, so SetUp resets both of its fields first. The fixture owns the
// view and TearDown deletes it. Once a test adds the view to a BWindow, the window owns it, so
// that test must null the pointer or the view is deleted twice.
class View : public ::testing::Test {
  protected:
    void SetUp() override
    {
        prefs.color_space = B_CMAP8;
        prefs.changed = false;
    }
    void TearDown() override { delete view; }
    // Overwrites view without deleting the old one, so a test that calls this repeatedly must
    // delete in between. The checks are EXPECT because ASSERT can only be used in a function
    // returning void.
    SpriteView* Make(BMessage* message)
    {
        BView* made = nullptr;
        // A rectangle unlike the expected one, so the comparison below passes only if MakeConfig
        // wrote to it.
        BRect extent(1, 2, 3, 4);
        EXPECT_EQ(MakeConfig(message, &made, &extent), B_OK);
        EXPECT_EQ(extent, BRect(0, 0, 220, 100));
        // Null if MakeConfig made nothing or made another kind of view; FieldLabel dereferences
        // view unchecked.
        view = dynamic_cast<SpriteView*>(made);
        return view;
    }
    // The superitem is the entry in the field that opens the menu, so this is the text the user
    // sees, whatever prefs holds.
    std::string FieldLabel() const { return view->menu->Superitem()->Label(); }
    SpriteView* view = nullptr;
};

TEST_F(View, WithoutMessage)
{
    Make(nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->Name(), "Mirvane Settings");
    EXPECT_EQ(view->Frame(), BRect(0, 0, 220, 100));
    EXPECT_EQ(view->ResizingMode(), 0x1234u);
    EXPECT_EQ(view->Flags(), 0x20000000u);
    EXPECT_EQ(view->ViewColor(), (rgb_color{220, 220, 220, 0}));
    EXPECT_EQ(FieldLabel(), "System Palette 8 bits");
    EXPECT_FALSE(prefs.changed.load());
}

TEST_F(View, MessagesGivenToMakeConfig)
{
    const struct {
        const char* what;
        std::function<void(BMessage&)> fill;
        // Values of prefs.color_space before Make and after it.
        int32 before, after;
        bool changed;
        // The field's text afterwards. It can differ from prefs: with 99 the setting becomes 99,
        // but the text stays on the entry for B_RGB32, the value from before.
        const char* label;
    } cases[] = {
        {"space 5", [](BMessage& m) { m.AddInt32("space", 5); }, B_CMAP8, B_RGB16, true, "RGB 5:6:5 16 bits"},
        {"only bits/space", [](BMessage& m) { m.AddInt32("bits/space", 8); }, B_CMAP8, B_CMAP8, false,
         "System Palette 8 bits"},
        {"space 99, no item matches", [](BMessage& m) { m.AddInt32("space", 99); }, B_RGB32, 99, true,
         "RGB 8:8:8 32 bits"},
        {"the current value is still a change", [](BMessage& m) { m.AddInt32("space", 4); }, B_CMAP8, B_CMAP8,
         true, "System Palette 8 bits"},
        {"space as text", [](BMessage& m) { m.AddString("space", "8"); }, B_RGB15, B_RGB15, false,
         "RGB 5:5:5 16 bits"},
    };
    for (const auto& c : cases) {
        // Has to precede Make: in the rows whose message sets nothing, the label comes from this
        // value.
        prefs.color_space = c.before;
        prefs.changed = false;
        BMessage message;
        c.fill(message);
        Make(&message);
        EXPECT_EQ(prefs.color_space.load(), c.after) << c.what;
        EXPECT_EQ(prefs.changed.load(), c.changed) << c.what;
        EXPECT_EQ(FieldLabel(), c.label) << c.what;
        // Make would lose this pointer in the next round; the null keeps TearDown from deleting
        // the last view again.
        delete view;
        view = nullptr;
    }
}

TEST_F(View, MenuAndField)
{
    Make(nullptr);
    BPopUpMenu* menu = view->menu;
    EXPECT_STREQ(menu->Name(), "Color Space");
    EXPECT_TRUE(menu->IsRadioMode());
    EXPECT_TRUE(menu->IsLabelFromMarked());
    EXPECT_EQ(menu->Layout(), B_ITEMS_IN_COLUMN);
    // In menu order, which other tests rely on when they pick items 1 and 4. The numbers are
    // literal, so a changed constant shows up here. Each RGBA value is its RGB partner plus 8192:
    // 8 + 8192 = 8200, 16 + 8192 = 8208.
    const struct {
        const char* label;
        int32 space;
    } items[] = {{"RGB 8:8:8 32 bits", 8},  {"RGBA 8:8:8:8 32 bits", 8200},
                 {"RGB 5:5:5 16 bits", 16}, {"RGBA 5:5:5:1 16 bits", 8208},
                 {"RGB 5:6:5 16 bits", 5},  {"System Palette 8 bits", 4}};
    ASSERT_EQ(menu->CountItems(), 6);
    for (int32 i = 0; i < 6; ++i) {
        BMenuItem* item = menu->ItemAt(i);
        EXPECT_STREQ(item->Label(), items[i].label);
        // Fatal, since the next lines dereference the message.
        ASSERT_NE(item->Message(), nullptr);
        EXPECT_EQ(item->Message()->what, 0x7370723Du);
        int32 space;
        ASSERT_EQ(item->Message()->FindInt32("space", &space), B_OK);
        EXPECT_EQ(space, items[i].space);
        EXPECT_EQ(item->Shortcut(), 0);
        // The field already reads "System Palette 8 bits" at this point, so its first text doesn't
        // depend on a marked item.
        EXPECT_FALSE(item->IsMarked()) << "items are not marked at the start";
    }

    BMenuField* field = view->menu_field;
    EXPECT_EQ(field->Parent(), view);
    EXPECT_EQ(view->ChildAt(0), field);
    EXPECT_EQ(field->Frame(), BRect(8, 70, 100, 90));
    EXPECT_STREQ(field->Name(), "Color Space Field");
    EXPECT_STREQ(field->Label(), "Color Space");
    EXPECT_EQ(field->Menu(), menu);
    EXPECT_EQ(field->MenuItem(), menu->Superitem());
    EXPECT_EQ(field->ResizingMode(), 0x1616u);
    EXPECT_EQ(field->Flags(), 0x22000000u);
    EXPECT_EQ(field->ViewColor(), (rgb_color{220, 220, 220, 0}));
    // Computed from the view's font, so the check holds whatever font is installed.
    EXPECT_FLOAT_EQ(field->Divider(), view->StringWidth("Color Space") + 16);
    // With a width of zero the divider check above would still pass, at 16.
    EXPECT_GT(view->StringWidth("Color Space"), 30.0f) << "the font's real metrics";
}

TEST_F(View, SetSettingsAndSelectColorSpace)
{
    Make(nullptr);
    view->SelectColorSpace(B_RGBA15);
    EXPECT_EQ(FieldLabel(), "RGBA 5:5:5:1 16 bits");
    EXPECT_EQ(prefs.color_space.load(), B_CMAP8) << "selecting only shows";
    EXPECT_FALSE(prefs.changed.load());
    // No item carries 12345, so the label keeps the previous choice.
    view->SelectColorSpace(color_space(12345));
    EXPECT_EQ(FieldLabel(), "RGBA 5:5:5:1 16 bits");

    BMessage message(0x7370723D);
    message.AddInt32("space", B_RGB32);
    view->MessageReceived(&message);
    EXPECT_EQ(prefs.color_space.load(), B_RGB32);
    EXPECT_TRUE(prefs.changed.load());
    EXPECT_EQ(FieldLabel(), "RGB 8:8:8 32 bits");

    // Holds a valid space under a different what code, so only the code can be the reason it is
    // ignored.
    BMessage other(0x61626364);
    other.AddInt32("space", B_RGB15);
    view->MessageReceived(&other);
    EXPECT_EQ(prefs.color_space.load(), B_RGB32) << "only 'spr=' messages set it";
}

TEST_F(View, ChoosingAnItemSendsItsMessageToTheView)
{
    Make(nullptr);
    // On the heap because Quit deletes the window.
    BWindow* window = new BWindow(BRect(0, 0, 220, 100), "test", B_TITLED_WINDOW, 0);
    window->AddChild(view);
    for (int32 i = 0; i < view->menu->CountItems(); ++i)
        EXPECT_EQ(view->menu->ItemAt(i)->Target(), view) << "AllAttached targets the view";

    BMenuItem* rgba = view->menu->ItemAt(1);
    view->menu->ItemChosen(rgba);
    EXPECT_TRUE(rgba->IsMarked());
    EXPECT_EQ(FieldLabel(), "RGBA 8:8:8:8 32 bits");
    EXPECT_FALSE(prefs.changed.load()) << "delivered by the window's loop, not at once";
    // Delivers the message that ItemChosen queued; prefs changes only here.
    window->DispatchPending();
    EXPECT_EQ(prefs.color_space.load(), B_RGBA32);
    EXPECT_TRUE(prefs.changed.load());

    view->menu->ItemChosen(view->menu->ItemAt(4));
    window->DispatchPending();
    EXPECT_EQ(prefs.color_space.load(), B_RGB16);
    EXPECT_FALSE(rgba->IsMarked()) << "radio mode";
    view = nullptr; // the window owns it now
    window->Quit();
}

TEST_F(View, DrawRecorded)
{
    Make(nullptr);
    recording_surface surface;
    view->SetDrawingSurface(&surface);
    // The update rectangle ends at 5, short of every string position expected below, so this also
    // shows that Draw doesn't limit itself to that rectangle.
    view->Draw(BRect(0, 0, 5, 5));
    // The surface is local and dies before TearDown deletes the view, so the view must not keep
    // pointing to it.
    view->SetDrawingSurface(nullptr);
    const auto strings = surface.Strings();
    // Fatal, since the loop and the checks after it index three strings.
    ASSERT_EQ(strings.size(), 3u);
    const struct {
        const char* text;
        BPoint at;
        const BFont* font;
    } expected[] = {{"RiscOSMirvane", BPoint(8, 20), be_bold_font},
                    {"v 1.00 31 Dec 1998", BPoint(8, 40), be_plain_font},
                    {nullptr, BPoint(8, 56), be_plain_font}};
    for (size_t i = 0; i < 3; ++i) {
        // A null text marks the row whose wording isn't fixed; its position, font and colours are
        // still compared, and its text is checked loosely after the loop.
        if (expected[i].text != nullptr) {
            EXPECT_EQ(strings[i].text, expected[i].text);
        }
        EXPECT_EQ(strings[i].at, expected[i].at) << i;
        EXPECT_TRUE(strings[i].font == *expected[i].font) << i;
        EXPECT_EQ(strings[i].high, (rgb_color{0, 0, 0, 255})) << i;
        EXPECT_EQ(strings[i].low, (rgb_color{220, 220, 220, 255})) << i;
    }
    EXPECT_FALSE(strings[2].text.empty());
    EXPECT_EQ(strings[2].text.find("Mirvane"), std::string::npos) << "a credits line about the translator";
    EXPECT_EQ(view->LowColor(), (rgb_color{220, 220, 220, 255}));
    EXPECT_EQ(view->HighColor(), (rgb_color{0, 0, 0, 255}));
}

TEST_F(View, FieldDrawsItsLabelAndButton)
{
    Make(nullptr);
    recording_surface surface;
    BWindow* window = new BWindow(BRect(0, 0, 220, 100), "test", B_TITLED_WINDOW, 0);
    window->AddChild(view);
    window->DrawViews(&surface);
    std::vector<std::string> texts;
    for (const auto& op : surface.Strings()) texts.push_back(op.text);
    // Three strings from the view's own Draw, plus the field's label and its current choice.
    EXPECT_EQ(texts.size(), 5u);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Color Space"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "System Palette 8 bits"), texts.end());
    for (const auto& op : surface.Strings())
        if (op.text == "Color Space") {
            // The field's left edge is at 8 in a view placed at 0, so a smaller x would mean the
            // field's own coordinates were recorded without that offset.
            EXPECT_GE(op.at.x, 8.0f) << "in window coordinates";
        }
    view = nullptr;
    window->Quit();
}

} // namespace
