// SPDX-License-Identifier: MIT
#include "Alert.h"

#include <algorithm>
#include <cstdio>

#include <memory>

#include "Font.h"
#include "private/backend.h"

namespace {

// Shows a message box that it draws itself and blocks until it has an answer. Go() builds an
// alert_window on the stack; its constructor lays out the buttons and puts the window on screen,
// and Go() then waits for display events and processes them. HandleEvent paints, or stores a
// button index in chosen, the one value that ends the wait by an answer; -1 means none yet. Go()
// ends by deleting the BAlert, so the object must come from new and must not be touched
// afterwards.
constexpr float usual_button_width = 75, button_height = 24, margin = 12;
const rgb_color face = {216, 216, 216, 255};
const rgb_color button_face = {245, 245, 245, 255};
const rgb_color edge = {120, 120, 120, 255};
const rgb_color ink = {0, 0, 0, 255};

struct alert_window : kit::backend::event_target {
    kit::backend::window_id id = 0;
    // References to the BAlert's own strings, not copies, so the window must be gone before the
    // alert is deleted.
    const std::string& text;
    const std::vector<std::string>& buttons;
    // Has the same indexes as buttons. Painting and hit testing both read these frames, so a click
    // matches what was drawn.
    std::vector<BRect> frames;
    int width, height;
    int32 chosen = -1;

    alert_window(const std::string& title, const std::string& t, const std::vector<std::string>& b)
        : text(t), buttons(b)
    {
        // Text wider than 256 pixels widens the window: 400 pixels of text give 424 with both
        // margins.
        width = int(std::max(280.0f, be_plain_font->StringWidth(text.c_str()) + 2 * margin));
        height = int(margin * 3 + 14 + button_height);
        float right = float(width) - margin;
        frames.resize(buttons.size());
        // Places buttons from the last to the first, leftwards from the right margin. In a
        // 280-wide window with usual widths, the last spans 193 to 268 and the one before it 112
        // to 187. The test compares before it decrements, so the unsigned index stops at 0 without
        // wrapping.
        for (size_t i = buttons.size(); i-- > 0;) {
            const float w = std::max(usual_button_width, be_plain_font->StringWidth(buttons[i].c_str()) + 16);
            frames[i] =
                BRect(right - w, float(height) - margin - button_height, right, float(height) - margin);
            right -= w + margin / 2;
        }
        kit::backend::window_request request;
        int screen_width = 0, screen_height = 0;
        kit::backend::screen_size(&screen_width, &screen_height);
        request.x = (screen_width - width) / 2, request.y = (screen_height - height) / 3;
        request.width = width, request.height = height;
        request.title = title;
        request.kind = kit::backend::window_kind::dialog;
        request.resizable = request.zoomable = false;
        // Comes after the layout because Paint, reached through this event target, needs width,
        // height and frames.
        id = kit::backend::create_window(request, this);
        kit::backend::show_window(id);
    }

    ~alert_window() override { kit::backend::destroy_window(id); }

    void Paint()
    {
        std::unique_ptr<drawing_surface> s = kit::backend::paint(id, width, height);
        s->FillRect(BRect(0, 0, float(width - 1), float(height - 1)), face);
        s->DrawString(text.c_str(), BPoint(margin, margin + 12), *be_plain_font, ink, face);
        for (size_t i = 0; i < buttons.size(); ++i) {
            s->FillRect(frames[i], button_face);
            s->StrokeRect(frames[i], edge);
            // Centres the label: in a frame from 193 to 268, a 35-pixel label starts at (461 - 35)
            // / 2 = 213.
            const float w = be_plain_font->StringWidth(buttons[i].c_str());
            s->DrawString(buttons[i].c_str(),
                          BPoint((frames[i].left + frames[i].right - w) / 2, frames[i].bottom - 8),
                          *be_plain_font, ink, button_face);
        }
    }

    void HandleEvent(const kit::backend::event& e) override
    {
        using kit::backend::event_type;
        if (e.type == event_type::expose) Paint();
        // Only the place of the release counts; one outside every frame leaves chosen as it was.
        if (e.type == event_type::button_up)
            for (size_t i = 0; i < frames.size(); ++i)
                if (frames[i].Contains(BPoint(float(e.x), float(e.y)))) chosen = int32(i);
        // Enter takes the last button, the default one; closing takes the first.
        if (e.type == event_type::key_down && e.key == B_ENTER) chosen = int32(buttons.size()) - 1;
        // A window that is gone also counts as an answer, or the loop in Go() would keep waiting
        // for one.
        if (e.type == event_type::close_asked || e.type == event_type::gone) chosen = 0;
    }
};

} // namespace

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, alert_type type)
    : fTitle(title != nullptr ? title : ""), fText(text != nullptr ? text : ""), fWidth(width), fType(type)
{
    // Null labels are skipped, so the returned index counts only the labels given: with button1
    // null, button2 has index 1.
    for (const char* b : {button0, button1, button2})
        if (b != nullptr) fButtons.push_back(b);
}

int32 BAlert::Go()
{
    int32 chosen = 0;
    if (!kit::backend::open() || fButtons.empty()) {
        std::fprintf(stderr, "%s: %s\n", fTitle.c_str(), fText.c_str());
    } else {
        alert_window window(fTitle, fText, fButtons);
        while (window.chosen < 0 && !kit::backend::lost()) {
            kit::backend::wait(-1);
            kit::backend::process_events();
        }
        // chosen is still -1 if the display was lost before an answer; that becomes 0, as when
        // there is no display.
        chosen = std::max<int32>(window.chosen, 0);
    }
    // The window, which refers to fTitle, fText and fButtons, has already been destroyed with its
    // block, and the result is in a local variable, so nothing reads a member after this.
    delete this;
    return chosen;
}
