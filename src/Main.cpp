// SPDX-License-Identifier: MIT
#include "Main.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Screen.h>
#include <TranslatorAddOn.h>
#include <View.h>

namespace {

const char app_signature[] = "application/x-vnd.mirvane";
const char window_title[] = "RiscOSMirvane";
const BPoint preferred_corner(100, 100);
// How far the window's corner keeps from the screen's edges.
constexpr float screen_inset_x = 10, screen_inset_y = 23;

} // namespace

SpriteWindow::SpriteWindow(BRect frame)
    : BWindow(frame, window_title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE)
{
}

SpriteWindow::~SpriteWindow()
{
    // Posted, not called directly, because a window is destroyed in its own thread; the
    // application's thread handles the message and Run() in main() then returns.
    be_app->PostMessage(B_QUIT_REQUESTED);
}

extern "C" _EXPORT int main()
{
    // The constructor sets be_app, which is why the pointer isn't kept here. It must exist before
    // any view, alert or window.
    new BApplication(app_signature);

    BRect r(0, 0, 200, 100);
    BView* view = nullptr;
    if (MakeConfig(nullptr, &view, &r) != B_OK) {
        BAlert* alert = new BAlert("Error", "Something is wrong with the RiscOSMirvane!", "OK", nullptr,
                                   nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
        // Go() without an invoker blocks until the alert is dismissed, so be_app outlives it.
        alert->Go();
        delete be_app;
        return 1;
    }

    SpriteWindow* window = new SpriteWindow(r);
    view->ResizeTo(r.Width(), r.Height());
    window->AddChild(view);

    BPoint corner = preferred_corner;
    BRect screen = BScreen().Frame();
    screen.InsetBy(screen_inset_x, screen_inset_y);
    // With the screen's origin at 0,0, the preferred corner holds from 111 by 124 pixels up: 110 -
    // 10 = 100 and 123 - 23 = 100.
    if (!screen.Contains(corner)) {
        uint32 buttons;
        view->GetMouse(&corner, &buttons, false);
        corner.x -= (r.right - r.left) * 0.5f;
        corner.y -= (r.bottom - r.top) * 0.5f;
        if (corner.x < screen.left) corner.x = screen.left;
        if (corner.y < screen.top) corner.y = screen.top;
        if (corner.x > screen.right) corner.x = screen.right;
        if (corner.y > screen.bottom) corner.y = screen.bottom;
    }
    window->MoveTo(corner);
    // Show() starts the window's thread, so the unlocked setup must come before it.
    window->Show();

    be_app->Run();
    delete be_app;
    return 0;
}
