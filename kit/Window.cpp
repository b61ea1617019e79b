// SPDX-License-Identifier: MIT
#include "Window.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "AppDefs.h"
#include "View.h"
#include "private/backend.h"

namespace {

// Draws a view and its children, each on the surface moved to its origin.
void draw_tree(BView* view, drawing_surface* base, BPoint origin);

// Shifts every operation by where the view lies in the window.
class shifted_surface : public drawing_surface {
  public:
    // Stores only a pointer to the base, which must outlive this object.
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
    // Wraps the window's base surface, not the parent's shifted one: origin is already measured
    // from the window, and nesting would add the parent's offset twice.
    shifted_surface surface(base, origin);
    drawing_surface* saved = view->DrawingSurface();
    view->SetDrawingSurface(&surface);
    const rgb_color colour = view->ViewColor();
    // Alpha is left out of the comparison, so a colour matching in red, green and blue counts as
    // transparent and keeps what lies beneath. Other colours are filled opaque.
    if (!(colour.red == B_TRANSPARENT_COLOR.red && colour.green == B_TRANSPARENT_COLOR.green &&
          colour.blue == B_TRANSPARENT_COLOR.blue))
        view->FillRect(view->Bounds(), rgb_color{colour.red, colour.green, colour.blue, 255});
    view->Draw(view->Bounds());
    // The shifted surface dies with this call, so the earlier pointer is put back or the view
    // would keep a dangling one.
    view->SetDrawingSurface(saved);
    // Children are drawn after their parent and so lie over it. A child at (5, 5) in a view with
    // origin (100, 50) gets origin (105, 55).
    for (int32 i = 0; i < view->CountChildren(); ++i) {
        BView* child = view->ChildAt(i);
        draw_tree(child, base, origin + child->Frame().LeftTop());
    }
}

} // namespace

// Ties a BWindow to its backend window: it registers itself as the event target and turns events
// into calls on the BWindow. Once destroyed is set, the id must not be used for further backend
// calls.
struct BWindow::native : kit::backend::event_target {
    BWindow* window;
    kit::backend::window_id id = 0;
    bool destroyed = false;

    explicit native(BWindow* w) : window(w)
    {
        const BRect f = window->fFrame;
        kit::backend::window_request request;
        request.x = int(f.left), request.y = int(f.top);
        // A frame's width is one less than its pixel count: edges 0 and 220 request 221 pixels.
        request.width = int(f.Width() + 1), request.height = int(f.Height() + 1);
        request.title = window->fTitle;
        request.kind = window->fType == B_MODAL_WINDOW ? kit::backend::window_kind::dialog
                                                       : kit::backend::window_kind::titled;
        request.resizable = (window->fFlags & B_NOT_RESIZABLE) == 0;
        request.zoomable = (window->fFlags & B_NOT_ZOOMABLE) == 0;
        id = kit::backend::create_window(request, this);
    }

    ~native() override
    {
        // After a gone event the id has already been passed to forget_window, so it is not
        // destroyed as well.
        if (destroyed) return;
        kit::backend::destroy_window(id);
    }

    void Paint()
    {
        if (id == 0 || destroyed) return;
        const BRect f = window->fFrame;
        std::unique_ptr<drawing_surface> surface =
            kit::backend::paint(id, int(f.Width() + 1), int(f.Height() + 1));
        // Lays the background for the whole window, since DrawViews leaves out the top view and
        // transparent children fill nothing.
        surface->FillRect(window->Bounds(), rgb_color{216, 216, 216, 255});
        window->DrawViews(surface.get());
    }

    void HandleEvent(const kit::backend::event& e) override
    {
        using kit::backend::event_type;
        switch (e.type) {
        case event_type::expose:
            Paint();
            break;
        case event_type::button_down:
            if (e.button == 1) {
                const BPoint at(float(e.x), float(e.y));
                // The event is in window coordinates, so the deepest view hit gets the point less
                // its own window origin: (30, 40) on a view at (10, 15) arrives as (20, 25).
                BView* view = window->fTop->ViewAt(at);
                if (view != nullptr) view->MouseDown(at - view->ConvertToWindow(BPoint(0, 0)));
            }
            break;
        case event_type::key_down:
            window->KeyPressed(e.key, e.shift);
            break;
        case event_type::moved:
            // Only records the new place; calling the window's MoveTo would ask the backend to
            // move it again.
            window->fFrame.OffsetTo(float(e.x), float(e.y));
            break;
        case event_type::close_asked:
            window->PostMessage(B_QUIT_REQUESTED);
            break;
        case event_type::gone:
            // Closed from outside: the window is gone, so the looper goes too.
            destroyed = true;
            kit::backend::forget_window(id);
            window->PostMessage(B_QUIT_REQUESTED);
            break;
        default:
            break;
        }
    }
};

namespace {

// Views in the order Tab visits them: depth first, as they were added.
void navigable_views(BView* view, std::vector<BView*>* out)
{
    for (int32 i = 0; i < view->CountChildren(); ++i) {
        BView* child = view->ChildAt(i);
        // A view without the flag is skipped but still searched, so navigable views inside a plain
        // container are found.
        if (child->Flags() & B_NAVIGABLE) out->push_back(child);
        navigable_views(child, out);
    }
}

} // namespace

// Roots the window's views in a top view as large as the window, to which the child methods
// forward. The backend window is not made here but on the first Show that finds a display, so
// views can be added and laid out before that.
BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title), fFrame(frame), fTitle(title != nullptr ? title : ""), fType(type), fFlags(flags),
      fWorkspace(workspace)
{
    fTop = new BView(Bounds(), "top view", B_FOLLOW_ALL, B_WILL_DRAW);
    fTop->SetViewColor(B_TRANSPARENT_COLOR);
    // Called directly because the top view has no parent whose AddChild would do it. From here on,
    // added views are attached at once.
    fTop->AttachTo(this);
}

BWindow::~BWindow()
{
    // Nothing is painted while the views go.
    fHidden = true;
    fFocus = nullptr;
    delete fTop;
    // Still null if Show never made it, and deleting null does nothing.
    delete fNative;
}

void BWindow::Show()
{
    // Without a display the window is shown to nobody; the application
    // says so when it runs.
    if (fNative == nullptr && kit::backend::open()) fNative = new native(this);
    if (fNative != nullptr && !fNative->destroyed) kit::backend::show_window(fNative->id);
    fHidden = false;
}

void BWindow::Hide()
{
    // The backend window is kept, so a later Show reuses it.
    if (fNative != nullptr && !fNative->destroyed) kit::backend::hide_window(fNative->id);
    fHidden = true;
}

void BWindow::MoveTo(float x, float y)
{
    fFrame.OffsetTo(x, y);
    if (fNative != nullptr && !fNative->destroyed) kit::backend::move_window(fNative->id, int(x), int(y));
}

void BWindow::ResizeTo(float width, float height)
{
    fFrame.right = fFrame.left + width;
    fFrame.bottom = fFrame.top + height;
    // fFrame must be updated first: resizing the top view invalidates the window, and Paint takes
    // its size from fFrame.
    fTop->ResizeTo(width, height);
    if (fNative != nullptr && !fNative->destroyed)
        kit::backend::resize_window(fNative->id, int(width + 1), int(height + 1));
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
    // Paints at once instead of queuing, so a Draw override must not call this or painting would
    // recurse. Before the first Show and while hidden it does nothing.
    if (fNative != nullptr && !fHidden) fNative->Paint();
}

void BWindow::DrawViews(drawing_surface* surface)
{
    for (int32 i = 0; i < fTop->CountChildren(); ++i) {
        BView* child = fTop->ChildAt(i);
        draw_tree(child, surface, child->Frame().LeftTop());
    }
}

BView* BWindow::CurrentFocus() const
{
    return fFocus;
}

void BWindow::SetFocus(BView* view)
{
    // Setting the same focus again costs no repaint; a change repaints so that both views can show
    // it.
    if (view == fFocus) return;
    fFocus = view;
    Invalidate();
}

void BWindow::KeyPressed(uint32 key, bool shift)
{
    if (key == B_TAB) {
        // Tab moves the focus to the next navigable view, Shift+Tab back.
        std::vector<BView*> order;
        navigable_views(fTop, &order);
        // Also keeps the modulo below from dividing by zero.
        if (order.empty()) return;
        const auto at = std::find(order.begin(), order.end(), fFocus);
        size_t next;
        // If the focus is not in the list, Tab starts at the first view and Shift+Tab at the last.
        // Otherwise a step back adds size - 1 before the modulo, as subtracting 1 from an unsigned
        // 0 would wrap: of three views, index 0 goes to (0 + 2) % 3 = 2.
        if (at == order.end())
            next = shift ? order.size() - 1 : 0;
        else
            next = (size_t(at - order.begin()) + (shift ? order.size() - 1 : 1)) % order.size();
        order[next]->MakeFocus(true);
        return;
    }
    // Key 0 is dropped, as are keys pressed while no view has the focus.
    if (fFocus != nullptr && key != 0) fFocus->KeyDown(key);
}

void BWindow::Quit()
{
    // Sets fHidden too, so Invalidate no longer paints once the looper starts to quit.
    Hide();
    BLooper::Quit();
}
