// SPDX-License-Identifier: MIT
#include "Alert.h"

#include <algorithm>
#include <cstdio>

#include <X11/Xutil.h>

#include "Font.h"
#include "private/x11.h"

namespace {

constexpr float usual_button_width = 75, button_height = 24, margin = 12;
const rgb_color face = {216, 216, 216, 255};
const rgb_color button_face = {245, 245, 245, 255};
const rgb_color edge = {120, 120, 120, 255};
const rgb_color ink = {0, 0, 0, 255};

struct alert_window : kit::x11::event_target {
    Display* display;
    ::Window xid;
    const std::string& text;
    const std::vector<std::string>& buttons;
    std::vector<BRect> frames;
    int width, height;
    int32 chosen = -1;

    alert_window(const std::string& title, const std::string& t, const std::vector<std::string>& b)
        : display(kit::x11::display_or_exit()), text(t), buttons(b)
    {
        width = int(std::max(280.0f, be_plain_font->StringWidth(text.c_str()) + 2 * margin));
        height = int(margin * 3 + 14 + button_height);
        float right = float(width) - margin;
        frames.resize(buttons.size());
        for (size_t i = buttons.size(); i-- > 0;) {
            const float w = std::max(usual_button_width, be_plain_font->StringWidth(buttons[i].c_str()) + 16);
            frames[i] =
                BRect(right - w, float(height) - margin - button_height, right, float(height) - margin);
            right -= w + margin / 2;
        }
        const int screen = DefaultScreen(display);
        const int x = (DisplayWidth(display, screen) - width) / 2,
                  y = (DisplayHeight(display, screen) - height) / 3;
        XSetWindowAttributes attributes{};
        attributes.event_mask = ExposureMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;
        xid = XCreateWindow(display, RootWindow(display, screen), x, y, unsigned(width), unsigned(height), 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWEventMask, &attributes);
        XStoreName(display, xid, title.c_str());
        Atom protocols[] = {kit::x11::atom("WM_DELETE_WINDOW")};
        XSetWMProtocols(display, xid, protocols, 1);
        kit::x11::add_target(xid, this);
        XMapRaised(display, xid);
        XFlush(display);
    }

    ~alert_window() override
    {
        kit::x11::remove_target(xid);
        XDestroyWindow(display, xid);
        XFlush(display);
    }

    void Paint()
    {
        kit::x11::surface s(xid, BPoint(0, 0));
        s.FillRect(BRect(0, 0, float(width - 1), float(height - 1)), face);
        s.DrawString(text.c_str(), BPoint(margin, margin + 12), *be_plain_font, ink, face);
        for (size_t i = 0; i < buttons.size(); ++i) {
            s.FillRect(frames[i], button_face);
            s.StrokeRect(frames[i], edge);
            const float w = be_plain_font->StringWidth(buttons[i].c_str());
            s.DrawString(buttons[i].c_str(),
                         BPoint((frames[i].left + frames[i].right - w) / 2, frames[i].bottom - 8),
                         *be_plain_font, ink, button_face);
        }
        XFlush(display);
    }

    void HandleEvent(const XEvent& event) override
    {
        if (event.type == Expose && event.xexpose.count == 0) Paint();
        if (event.type == ButtonRelease)
            for (size_t i = 0; i < frames.size(); ++i)
                if (frames[i].Contains(BPoint(float(event.xbutton.x), float(event.xbutton.y))))
                    chosen = int32(i);
        // Enter takes the last button, the default one; closing takes the first.
        if (event.type == KeyPress) {
            const KeySym key = XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0);
            if (key == XK_Return || key == XK_KP_Enter) chosen = int32(buttons.size()) - 1;
        }
        if (event.type == ClientMessage || event.type == DestroyNotify) chosen = 0;
    }
};

} // namespace

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, alert_type type)
    : fTitle(title != nullptr ? title : ""), fText(text != nullptr ? text : ""), fWidth(width), fType(type)
{
    for (const char* b : {button0, button1, button2})
        if (b != nullptr) fButtons.push_back(b);
}

int32 BAlert::Go()
{
    int32 chosen = 0;
    if (kit::x11::display() == nullptr || fButtons.empty()) {
        std::fprintf(stderr, "%s: %s\n", fTitle.c_str(), fText.c_str());
    } else {
        alert_window window(fTitle, fText, fButtons);
        Display* d = window.display;
        while (window.chosen < 0) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.xany.window == window.xid) window.HandleEvent(event);
        }
        chosen = window.chosen;
    }
    delete this;
    return chosen;
}
