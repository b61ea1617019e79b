// SPDX-License-Identifier: MIT
#include "Window.h"

#include <X11/Xutil.h>

#include "AppDefs.h"
#include "View.h"
#include "private/x11.h"

namespace {

// Draws a view and its children, each on the surface moved to its origin.
void draw_tree(BView* view, drawing_surface* base, BPoint origin);

// Shifts every operation by where the view lies in the window.
class shifted_surface : public drawing_surface {
  public:
    shifted_surface(drawing_surface* base, BPoint origin) : fBase(base), fOrigin(origin) {}
    void FillRect(BRect r, rgb_color c) override { fBase->FillRect(r.OffsetByCopy(fOrigin.x, fOrigin.y), c); }
    void StrokeRect(BRect r, rgb_color c) override
    {
        fBase->StrokeRect(r.OffsetByCopy(fOrigin.x, fOrigin.y), c);
    }
    void StrokeLine(BPoint a, BPoint b, rgb_color c) override
    {
        fBase->StrokeLine(a + fOrigin, b + fOrigin, c);
    }
    void DrawString(const char* text, BPoint at, const BFont& font, rgb_color high, rgb_color low) override
    {
        fBase->DrawString(text, at + fOrigin, font, high, low);
    }

  private:
    drawing_surface* fBase;
    BPoint fOrigin;
};

void draw_tree(BView* view, drawing_surface* base, BPoint origin)
{
    shifted_surface surface(base, origin);
    drawing_surface* saved = view->DrawingSurface();
    view->SetDrawingSurface(&surface);
    const rgb_color colour = view->ViewColor();
    if (!(colour.red == B_TRANSPARENT_COLOR.red && colour.green == B_TRANSPARENT_COLOR.green &&
          colour.blue == B_TRANSPARENT_COLOR.blue))
        view->FillRect(view->Bounds(), rgb_color{colour.red, colour.green, colour.blue, 255});
    view->Draw(view->Bounds());
    view->SetDrawingSurface(saved);
    for (int32 i = 0; i < view->CountChildren(); ++i) {
        BView* child = view->ChildAt(i);
        draw_tree(child, base, origin + child->Frame().LeftTop());
    }
}

} // namespace

struct BWindow::native : kit::x11::event_target {
    BWindow* window;
    Display* display;
    ::Window xid = 0;
    bool destroyed = false;

    native(BWindow* w) : window(w), display(kit::x11::display_or_exit()) {}

    void Create()
    {
        const BRect f = window->fFrame;
        const int screen = DefaultScreen(display);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = WhitePixel(display, screen);
        attributes.event_mask =
            ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;
        xid = XCreateWindow(display, RootWindow(display, screen), int(f.left), int(f.top),
                            unsigned(f.Width() + 1), unsigned(f.Height() + 1), 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWBackPixel | CWEventMask, &attributes);
        XStoreName(display, xid, window->fTitle.c_str());
        XChangeProperty(display, xid, kit::x11::atom("_NET_WM_NAME"), kit::x11::atom("UTF8_STRING"), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(window->fTitle.c_str()),
                        int(window->fTitle.size()));
        Atom protocols[] = {kit::x11::atom("WM_DELETE_WINDOW")};
        XSetWMProtocols(display, xid, protocols, 1);
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = USPosition | PPosition;
        hints->x = int(f.left), hints->y = int(f.top);
        if (window->fFlags & B_NOT_RESIZABLE) {
            hints->flags |= PMinSize | PMaxSize;
            hints->min_width = hints->max_width = int(f.Width() + 1);
            hints->min_height = hints->max_height = int(f.Height() + 1);
        }
        XSetWMNormalHints(display, xid, hints);
        XFree(hints);
        kit::x11::add_target(xid, this);
    }

    ~native() override
    {
        if (xid == 0) return;
        kit::x11::remove_target(xid);
        if (!destroyed) XDestroyWindow(display, xid);
        XFlush(display);
    }

    void Paint()
    {
        if (xid == 0 || destroyed) return;
        const BRect f = window->fFrame;
        const unsigned w = unsigned(f.Width() + 1), h = unsigned(f.Height() + 1);
        const Pixmap buffer =
            XCreatePixmap(display, xid, w, h, unsigned(DefaultDepth(display, DefaultScreen(display))));
        {
            kit::x11::surface surface(buffer, BPoint(0, 0));
            surface.FillRect(window->Bounds(), rgb_color{216, 216, 216, 255});
            window->DrawViews(&surface);
        }
        GC gc = XCreateGC(display, xid, 0, nullptr);
        XCopyArea(display, buffer, xid, gc, 0, 0, w, h, 0, 0);
        XFreeGC(display, gc);
        XFreePixmap(display, buffer);
        XFlush(display);
    }

    void HandleEvent(const XEvent& event) override
    {
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0) Paint();
            break;
        case ButtonPress:
            if (event.xbutton.button == Button1) {
                const BPoint at(float(event.xbutton.x), float(event.xbutton.y));
                BView* view = window->fTop->ViewAt(at);
                if (view != nullptr) view->MouseDown(at - view->ConvertToWindow(BPoint(0, 0)));
            }
            break;
        case ConfigureNotify:
            window->fFrame.OffsetTo(float(event.xconfigure.x), float(event.xconfigure.y));
            break;
        case ClientMessage:
            if (Atom(event.xclient.data.l[0]) == kit::x11::atom("WM_DELETE_WINDOW"))
                window->PostMessage(B_QUIT_REQUESTED);
            break;
        case DestroyNotify:
            // Closed from outside: the window is gone, so the looper goes too.
            destroyed = true;
            window->PostMessage(B_QUIT_REQUESTED);
            break;
        default:
            break;
        }
    }
};

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title), fFrame(frame), fTitle(title != nullptr ? title : ""), fType(type), fFlags(flags),
      fWorkspace(workspace)
{
    fTop = new BView(Bounds(), "top view", B_FOLLOW_ALL, B_WILL_DRAW);
    fTop->SetViewColor(B_TRANSPARENT_COLOR);
    fTop->AttachTo(this);
}

BWindow::~BWindow()
{
    delete fTop;
    delete fNative;
}

void BWindow::Show()
{
    if (fNative == nullptr) {
        fNative = new native(this);
        fNative->Create();
    }
    if (!fNative->destroyed) XMapWindow(fNative->display, fNative->xid);
    XFlush(fNative->display);
    fHidden = false;
}

void BWindow::Hide()
{
    if (fNative != nullptr && !fNative->destroyed) {
        XUnmapWindow(fNative->display, fNative->xid);
        XFlush(fNative->display);
    }
    fHidden = true;
}

void BWindow::MoveTo(float x, float y)
{
    fFrame.OffsetTo(x, y);
    if (fNative != nullptr && !fNative->destroyed)
        XMoveWindow(fNative->display, fNative->xid, int(x), int(y));
}

void BWindow::ResizeTo(float width, float height)
{
    fFrame.right = fFrame.left + width;
    fFrame.bottom = fFrame.top + height;
    fTop->ResizeTo(width, height);
    if (fNative != nullptr && !fNative->destroyed)
        XResizeWindow(fNative->display, fNative->xid, unsigned(width + 1), unsigned(height + 1));
}

void BWindow::AddChild(BView* view)
{
    fTop->AddChild(view);
}

bool BWindow::RemoveChild(BView* view)
{
    return fTop->RemoveChild(view);
}

BView* BWindow::ChildAt(int32 index) const
{
    return fTop->ChildAt(index);
}

int32 BWindow::CountChildren() const
{
    return fTop->CountChildren();
}

void BWindow::Invalidate()
{
    if (fNative != nullptr && !fHidden) fNative->Paint();
}

void BWindow::DrawViews(drawing_surface* surface)
{
    for (int32 i = 0; i < fTop->CountChildren(); ++i) {
        BView* child = fTop->ChildAt(i);
        draw_tree(child, surface, child->Frame().LeftTop());
    }
}

void BWindow::Quit()
{
    Hide();
    BLooper::Quit();
}
